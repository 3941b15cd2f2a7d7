# The engine's own Go tests (state mapping, the receive loop, the bounded STUN look-up, two engine
# peers calling each other on loopback, and the QR reader, whichever reader the program uses), with
# the race detector, in the same module and build caches as the engine itself, and with the same
# patched modules (the overlay the build makes).
add_test(NAME engine_go_tests
         COMMAND ${TAVRIN_GO_ENV} test -race -count=1 -tags qrreader -overlay=${TAVRIN_ENGINE_OVERLAY} ./...
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/src/engine)
set_tests_properties(engine_go_tests PROPERTIES LABELS engine TIMEOUT 600)
# The build step that patches pinned modules and the toolchain for that overlay: the patched copies
# and the overlay file, and a patch for another version, one that does not apply exactly or lacks
# its header refused.
add_test(NAME engine_patch_overlay
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/engine/go_patch_overlay_test.py
                 ${CMAKE_SOURCE_DIR}/tools/go_patch_overlay.py)
set_tests_properties(engine_patch_overlay PROPERTIES LABELS engine)
# The hand-written tavrin_engine.h, which C++ includes, against the header cgo generates with the
# archive: the same functions, with the same return and parameter types.
if(TAVRIN_QR_READER STREQUAL "go")
  set(engine_header_tag qrreader)
else()
  set(engine_header_tag noqrreader)
endif()
add_test(NAME engine_header_matches_archive
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/engine/engine_header_test.py
                 ${CMAKE_SOURCE_DIR}/src/engine/tavrin_engine.h ${TAVRIN_ENGINE_DIR}/libtavrinengine.h
                 ${engine_header_tag})
set_tests_properties(engine_header_matches_archive PROPERTIES LABELS engine)
# The same check on a fixture pair: const, spacing and parameter names are left out of the
# comparison; a function on one side only, another number of parameters, a signed for an unsigned
# type, another pointer depth and another return type are each one difference.
add_test(NAME engine_header_check_fixture
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/engine/engine_header_test.py
                 ${CMAKE_SOURCE_DIR}/tests/engine/header_fixture/tavrin_engine.h
                 ${CMAKE_SOURCE_DIR}/tests/engine/header_fixture/generated.h noqrreader)
set_tests_properties(engine_header_check_fixture PROPERTIES LABELS engine
  PASS_REGULAR_EXPRESSION "^tavrin_hand_only: declared in [^\n]*, not exported by the engine\ntavrin_exported_only: exported by the engine, not declared in [^\n]*\ntavrin_arity: 2 parameters in [^\n]*, 1 exported\ntavrin_depth: declared char\\* tavrin_depth\\(uint64_t, char\\*\\), exported char\\* tavrin_depth\\(uint64_t, char\\*\\*\\)\ntavrin_returns: declared void tavrin_returns\\(uint64_t\\), exported char\\* tavrin_returns\\(uint64_t\\)\ntavrin_unsigned: declared char\\* tavrin_unsigned\\(uint64_t, uint32_t\\), exported char\\* tavrin_unsigned\\(uint64_t, int32_t\\)\n7 functions declared, 7 exported, 6 differences\n$")
