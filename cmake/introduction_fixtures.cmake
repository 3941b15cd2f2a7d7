# The signed introductions the unit tests read, made by the stand-alone Python signer when building
# into TAVRIN_INTRODUCTION_FIXTURES_DIR: the unit tests never start it themselves (a program under
# wine cannot). The target tavrin_introduction_fixtures makes them.
set(TAVRIN_INTRODUCTION_FIXTURES_DIR ${CMAKE_BINARY_DIR}/introduction-fixtures)
add_custom_command(OUTPUT ${TAVRIN_INTRODUCTION_FIXTURES_DIR}/keys.json
                   COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/introductions_inbound/make_fixtures.py
                           ${TAVRIN_INTRODUCTION_FIXTURES_DIR}
                   DEPENDS ${CMAKE_SOURCE_DIR}/tests/introductions_inbound/make_fixtures.py
                           ${CMAKE_SOURCE_DIR}/tools/introduction_signer.py
                   COMMENT "Signing the introductions the tests read")
add_custom_target(tavrin_introduction_fixtures DEPENDS ${TAVRIN_INTRODUCTION_FIXTURES_DIR}/keys.json)
