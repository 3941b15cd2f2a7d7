# The engine's own Go tests (state mapping, the receive loop, the bounded STUN look-up, two engine
# peers calling each other on loopback, and the QR reader, whichever reader the program uses), with
# the race detector, in the same module and build caches as the engine itself.
add_test(NAME engine_go_tests
         COMMAND ${TAVRIN_GO_ENV} test -race -count=1 -tags qrreader .
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/src/call/webrtc/engine)
set_tests_properties(engine_go_tests PROPERTIES LABELS engine TIMEOUT 600)
