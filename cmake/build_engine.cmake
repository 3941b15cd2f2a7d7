# Builds the WebRTC engine (Go, pion/webrtc through Go modules) as a C archive.
# cmake -DSOURCE_DIR=<engine module> -DOUTPUT_DIR=... -DGOMODCACHE_DIR=... -DGOCACHE_DIR=... -DGO=... -P build_engine.cmake
#
# The dependencies are exactly those go.mod and go.sum pin (-mod=readonly: nothing is added or
# upgraded); they and the toolchain go.mod names come through the Go module proxy into the module
# cache, outside the source tree. The module cache is made writable so that a build tree can be
# deleted with rm -r.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env
          GOMODCACHE=${GOMODCACHE_DIR} GOCACHE=${GOCACHE_DIR} GOPATH=${GOMODCACHE_DIR}/gopath
          "GOFLAGS=-mod=readonly -modcacherw -buildvcs=false" GO111MODULE=on GOTOOLCHAIN=auto CGO_ENABLED=1
          ${GO} build -buildmode=c-archive -trimpath -o ${OUTPUT_DIR}/libtavrinengine.a .
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the WebRTC engine failed")
endif()
