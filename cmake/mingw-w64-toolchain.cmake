# Cross-compiles for 64-bit Windows with Debian 12's mingw-w64 (posix thread model, msvcrt), against
# the static libraries that scripts/windows-libraries builds:
#
#   prefix=$(scripts/windows-libraries | tail -n1)
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-toolchain.cmake -DTAVRIN_WINDOWS_PREFIX="$prefix"
#
# (TAVRIN_WINDOWS_PREFIX may come from the environment instead.)
#
# Linking is static here, in the toolchain: every executable, DLL and module is linked with
# -static -static-libgcc -static-libstdc++, so a program imports only Windows' own DLLs. The flags
# go into CMAKE_<kind>_LINKER_FLAGS when a build directory is first configured.
#
# find_package, find_library, find_path and pkg-config see only the prefix and mingw-w64's own
# tree; the host's libraries and headers are never found, not even as a fallback (an -isystem
# /usr/include would put glibc's headers in front of mingw-w64's). The two header-only libraries
# the program takes from the host, nlohmann-json and Asio, are linked into the prefix by the script
# (include/nlohmann, include/asio, include/asio.hpp, share/cmake/nlohmann_json), so
# find_package(nlohmann_json) and find_path(... asio.hpp) find them there.
#
# OPENSSL_USE_STATIC_LIBS is set so that FindOpenSSL adds ws2_32 and crypt32 to OpenSSL::Crypto.
# No CMAKE_CROSSCOMPILING_EMULATOR is set: the project chooses how tests run under wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tavrin_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tavrin_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tavrin_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_tavrin_triple}-windres)

if(NOT TAVRIN_WINDOWS_PREFIX)
  set(TAVRIN_WINDOWS_PREFIX "$ENV{TAVRIN_WINDOWS_PREFIX}")
endif()
if(NOT TAVRIN_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set TAVRIN_WINDOWS_PREFIX to the library prefix: "
                      "-DTAVRIN_WINDOWS_PREFIX=\"$(scripts/windows-libraries | tail -n1)\"")
endif()
# try_compile projects read this file again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVRIN_WINDOWS_PREFIX)

list(APPEND CMAKE_PREFIX_PATH "${TAVRIN_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH "${TAVRIN_WINDOWS_PREFIX}" /usr/${_tavrin_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefix's .pc files. They are written for static linking: what a
# library needs from Windows is in Libs, not Libs.private.
set(ENV{PKG_CONFIG_LIBDIR} "${TAVRIN_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

set(OPENSSL_USE_STATIC_LIBS TRUE)

set(_tavrin_static "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_tavrin_static}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_tavrin_static}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_tavrin_static}")
