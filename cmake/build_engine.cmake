# Builds the WebRTC engine (Go, pion/webrtc from Debian's packages) as a C archive, offline.
# cmake -DSOURCE_DIR=... -DPACKAGE_DIR=<gopath>/src/<name> -DGOPATH_DIR=... -DGOCACHE_DIR=... -DGO=... -P build_engine.cmake
#
# Debian installs Go packages as a GOPATH tree under /usr/share/gocode. An import of a module path
# with a major version (github.com/pion/webrtc/v3) finds its directory there only for code that
# itself sits in a GOPATH tree and has a go.mod, so the package is copied into one first.
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")
file(GLOB sources "${SOURCE_DIR}/*.go" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/go.mod")
file(COPY ${sources} DESTINATION "${PACKAGE_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env
          GO111MODULE=off GOPATH=${GOPATH_DIR}:/usr/share/gocode GOCACHE=${GOCACHE_DIR}
          GOPROXY=off GOFLAGS= GOTOOLCHAIN=local CGO_ENABLED=1
          ${GO} build -buildmode=c-archive -trimpath -o libtavrinengine.a .
  WORKING_DIRECTORY "${PACKAGE_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the WebRTC engine failed")
endif()
