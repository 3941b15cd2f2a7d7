# The engine's build, included from CMakeLists.txt: the Go module in src/engine built into the C
# archive that is the engine layer, and the Go command the rest of the build and the tests run.
# Reads GO_EXECUTABLE, TAVRIN_GO_HARDENING and TAVRIN_QR_READER; defines the tavrin_engine
# library, TAVRIN_GO_ENV, TAVRIN_ENGINE_DIR and TAVRIN_ENGINE_OVERLAY, and writes <build>/tavrin-go.

# The engine: the Go module in src/engine (the WebRTC peer in internal/peer, the QR reader in
# internal/qr), built into one C archive. Its layer, engine in cmake/layers.txt, is that archive;
# the layers that use it include its hand-written header tavrin_engine.h, never the one cgo
# generates. Go's module and build caches go to TAVRIN_GO_CACHE_DIR: the user's cache, shared by
# every build tree, or the build tree when there is no usable home.
set(TAVRIN_GO_CACHE_DIR "" CACHE PATH "Go module and build caches (empty: ~/.cache/tavrin-m47-k2d-e-go, else the build tree)")
set(TAVRIN_GO_CACHE ${TAVRIN_GO_CACHE_DIR})
if(NOT TAVRIN_GO_CACHE AND DEFINED ENV{HOME} AND IS_DIRECTORY "$ENV{HOME}")
  set(TAVRIN_GO_CACHE "$ENV{HOME}/.cache/tavrin-m47-k2d-e-go")
  execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVRIN_GO_CACHE} RESULT_VARIABLE go_cache_made
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT go_cache_made EQUAL 0)
    set(TAVRIN_GO_CACHE "")
  endif()
endif()
if(NOT TAVRIN_GO_CACHE)
  set(TAVRIN_GO_CACHE ${CMAKE_BINARY_DIR}/go-cache)
endif()
# For Windows the archive is cross-built by cgo with the same mingw-w64 compilers as the rest.
set(TAVRIN_GO_TARGET)
if(WIN32)
  set(TAVRIN_GO_TARGET GOOS=windows GOARCH=amd64 CC=${CMAKE_C_COMPILER} CXX=${CMAKE_CXX_COMPILER})
endif()
# How every Go command of the build runs: exactly the modules go.mod and go.sum pin (-mod=readonly:
# nothing is added or upgraded), fetched with the toolchain go.mod names through the module proxy
# into the caches above; the module cache writable so that it can be deleted with rm -r.
set(TAVRIN_GO_ENV ${CMAKE_COMMAND} -E env
    GOMODCACHE=${TAVRIN_GO_CACHE}/mod GOCACHE=${TAVRIN_GO_CACHE}/build GOPATH=${TAVRIN_GO_CACHE}/mod/gopath
    "GOFLAGS=-mod=readonly -modcacherw -buildvcs=false" GO111MODULE=on GOTOOLCHAIN=auto CGO_ENABLED=1
    ${TAVRIN_GO_TARGET} ${TAVRIN_GO_HARDENING}
    ${GO_EXECUTABLE})
file(GLOB TAVRIN_ENGINE_PATCHES CONFIGURE_DEPENDS src/engine/patches/*.patch)
if(WIN32)
  # For Windows, the toolchain gets one small patch too (src/engine/patches/windows: its UDP sockets
  # also open where SIO_UDP_NETRESET is unknown, as in wine 8.0, where the tests run the program),
  # applied with the modules' patches below. Go refuses an overlay for any file beneath the build's
  # GOMODCACHE, where GOTOOLCHAIN=auto keeps the toolchain; so the same toolchain, fetched and
  # verified the same way, is kept in a module cache of its own and run from there as it is.
  set(go_toolchain_env ${TAVRIN_GO_ENV})
  list(TRANSFORM go_toolchain_env REPLACE "^GOMODCACHE=.*$" "GOMODCACHE=${TAVRIN_GO_CACHE}/toolchain")
  execute_process(COMMAND ${go_toolchain_env} env GOROOT
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/src/engine
                  OUTPUT_VARIABLE go_toolchain_root OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  list(TRANSFORM TAVRIN_GO_ENV REPLACE "^GOTOOLCHAIN=auto$" "GOTOOLCHAIN=local")
  list(TRANSFORM TAVRIN_GO_ENV REPLACE "^${GO_EXECUTABLE}$" "${go_toolchain_root}/bin/go")
  file(GLOB toolchain_patches CONFIGURE_DEPENDS src/engine/patches/windows/*.patch)
  list(APPEND TAVRIN_ENGINE_PATCHES ${toolchain_patches})
endif()
set(TAVRIN_ENGINE_DIR ${CMAKE_BINARY_DIR}/engine)
set(TAVRIN_ENGINE_TAGS)
if(TAVRIN_QR_READER STREQUAL "go")
  set(TAVRIN_ENGINE_TAGS -tags qrreader)
endif()
file(GLOB_RECURSE TAVRIN_ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.go src/engine/*.h)
list(FILTER TAVRIN_ENGINE_SOURCES EXCLUDE REGEX "_test\\.go$")
# Small changes to pinned modules (src/engine/patches: each a diff against the version go.mod
# pins) and, for Windows, to the toolchain, applied to copies in the build tree; `go build
# -overlay` compiles those copies in place of the files patched, which stay as they are. A changed
# patch makes the overlay again, and so the archive. The engine's Go tests use the same overlay.
set(TAVRIN_ENGINE_OVERLAY ${TAVRIN_ENGINE_DIR}/patch-overlay.json)
add_custom_command(
  OUTPUT ${TAVRIN_ENGINE_OVERLAY}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/go_patch_overlay.py ${TAVRIN_ENGINE_OVERLAY}
          ${TAVRIN_ENGINE_PATCHES} -- ${TAVRIN_GO_ENV}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/src/engine
  DEPENDS ${TAVRIN_ENGINE_PATCHES} ${CMAKE_SOURCE_DIR}/tools/go_patch_overlay.py
          ${CMAKE_SOURCE_DIR}/src/engine/go.mod ${CMAKE_SOURCE_DIR}/src/engine/go.sum
  VERBATIM
  COMMENT "Patching pinned Go modules (and for Windows the toolchain) for the engine")
add_custom_command(
  OUTPUT ${TAVRIN_ENGINE_DIR}/libtavrinengine.a ${TAVRIN_ENGINE_DIR}/libtavrinengine.h
  COMMAND ${TAVRIN_GO_ENV} build ${TAVRIN_ENGINE_TAGS} -overlay=${TAVRIN_ENGINE_OVERLAY} -buildmode=c-archive -trimpath
          -o ${TAVRIN_ENGINE_DIR}/libtavrinengine.a .
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/src/engine
  DEPENDS ${TAVRIN_ENGINE_SOURCES} ${TAVRIN_ENGINE_OVERLAY} ${CMAKE_SOURCE_DIR}/src/engine/go.mod
          ${CMAKE_SOURCE_DIR}/src/engine/go.sum
  VERBATIM
  COMMENT "Building the WebRTC engine (Go)")
add_custom_target(tavrin_engine_archive DEPENDS ${TAVRIN_ENGINE_DIR}/libtavrinengine.a)
add_custom_target(tavrin_engine_overlay DEPENDS ${TAVRIN_ENGINE_OVERLAY})
file(MAKE_DIRECTORY ${TAVRIN_ENGINE_DIR})
add_library(tavrin_engine STATIC IMPORTED)
set_target_properties(tavrin_engine PROPERTIES
  IMPORTED_LOCATION ${TAVRIN_ENGINE_DIR}/libtavrinengine.a
  INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/src/engine
  INTERFACE_LINK_LIBRARIES Threads::Threads)
add_dependencies(tavrin_engine tavrin_engine_archive)

# The build's Go command with its environment, for what runs Go outside the build (go vet,
# staticcheck, the Go fuzz tests): <build>/tavrin-go ARGUMENTS... in the engine's folder. It compiles
# the engine against the patched modules, as the build does (the tavrin_engine_overlay target makes
# the overlay); GOFLAGS carries the overlay so that the Go tools that only list packages see it too.
set(go_wrapper "#!/bin/sh\n# Written by CMake: Go as this build tree runs it.\nexec")
set(go_wrapper_env ${TAVRIN_GO_ENV})
list(TRANSFORM go_wrapper_env REPLACE "^GOFLAGS=(.*)$" "GOFLAGS=\\1 -overlay=${TAVRIN_ENGINE_OVERLAY}")
foreach(word ${go_wrapper_env})
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND go_wrapper " '${word}'")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/tavrin-go "${go_wrapper} \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/tavrin-go FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
