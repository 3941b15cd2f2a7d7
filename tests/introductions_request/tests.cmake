# The introduction request's time limits against services that stall on the loopback interface:
# silent after TLS, TCP without TLS, one byte a second. The three runs go side by side (≈ 30 s).
add_test(NAME introductions_request_time_limits
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/introductions_request/time_limits_test.py
                 $<TARGET_FILE:tavrin-m47-k2d-e>)
set_tests_properties(introductions_request_time_limits PROPERTIES TIMEOUT 240 LABELS process)
# The introduction authority's own options, with the program as its client on loopback: a
# certificate of one's own, names of one's choice, IPv6, refused combinations, a help text for
# every option.
add_test(NAME introduction_authority_options
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/introductions_request/authority_options_test.py
                 $<TARGET_FILE:tavrin-m47-k2d-e> ${CMAKE_SOURCE_DIR}/tools/introduction_authority.py)
set_tests_properties(introduction_authority_options PROPERTIES TIMEOUT 180 LABELS process)
