# The engine's own Go tests (state mapping, the receive loop, the bounded STUN look-up, and two
# engine peers calling each other on loopback), with the race detector, in the same module and
# build caches as the engine itself.
add_test(NAME engine_go_tests
         COMMAND ${CMAKE_COMMAND} -E env
                 GOMODCACHE=${TAVRIN_GO_CACHE}/mod GOCACHE=${TAVRIN_GO_CACHE}/build GOPATH=${TAVRIN_GO_CACHE}/mod/gopath
                 "GOFLAGS=-mod=readonly -modcacherw -buildvcs=false" GO111MODULE=on GOTOOLCHAIN=auto CGO_ENABLED=1
                 ${GO_EXECUTABLE} test -race -count=1 .
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/src/call/webrtc/engine)
set_tests_properties(engine_go_tests PROPERTIES LABELS engine TIMEOUT 600)
