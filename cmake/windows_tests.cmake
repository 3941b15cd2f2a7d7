# The tests of the Windows build, all labelled "windows", run by CTest on Linux under wine.
#
# - tavrin_unit_tests: the unit test files of tests/unit, cross-built, all but those of Linux's own
#   forms (name_linux_test.cpp). The process tests (tests/process) start the Linux program and stay
#   with the Linux build.
# - Scripted tests (tests/windows/windows.cmake): the program under wine against the Linux build's
#   on the same inputs, and calls between the two; and (tests/windows/devices.cmake) its camera,
#   question box and viewer.
#
# Every wine process of the tests runs in this build tree's own prefix, made and started before
# ctest by scripts/test-windows; a test that needs more prefixes copies that one.
set(TAVRIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(TAVRIN_WINE_RUN ${CMAKE_SOURCE_DIR}/tests/windows/wine_run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${TAVRIN_WINE_PREFIX} ${TAVRIN_WINE_RUN})

# Wine 8.0 lacks bcryptprimitives.dll, which the Go runtime loads at start-up: the tests' prefix
# gets a stand-in (scripts/test-windows puts it in the prefix's system folder).
add_library(bcryptprimitives SHARED tests/windows/process_prng.c)
set_target_properties(bcryptprimitives PROPERTIES PREFIX "" OUTPUT_NAME bcryptprimitives)
target_link_libraries(bcryptprimitives PRIVATE bcrypt)
# A DLL that marks where it was loaded from, for the test that plants it beside the program
# (tests/windows/user_systems_test.py, planted_dlls).
add_library(tavrin_planted_dll SHARED tests/windows/planted_dll.c)
set_target_properties(tavrin_planted_dll PROPERTIES PREFIX "" OUTPUT_NAME tavrin_planted)

find_package(GTest REQUIRED)
include(GoogleTest)
list(TRANSFORM TAVRIN_LAYERS PREPEND tavrin_ OUTPUT_VARIABLE TAVRIN_LAYER_TARGETS)
file(GLOB TAVRIN_WINDOWS_UNIT_TESTS CONFIGURE_DEPENDS tests/unit/*.cpp)
list(FILTER TAVRIN_WINDOWS_UNIT_TESTS EXCLUDE REGEX "_${TAVRIN_OTHER_SYSTEM}_test\\.cpp$")
add_executable(tavrin_unit_tests ${TAVRIN_WINDOWS_UNIT_TESTS})
set_target_properties(tavrin_unit_tests PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
target_compile_options(tavrin_unit_tests PRIVATE ${TAVRIN_WARNINGS} -Wno-missing-field-initializers)
target_link_libraries(tavrin_unit_tests PRIVATE ${TAVRIN_LAYER_TARGETS} GTest::gtest GTest::gmock GTest::gtest_main
  JPEG::JPEG PkgConfig::QRCODEGEN)
include(${CMAKE_SOURCE_DIR}/cmake/introduction_fixtures.cmake)
add_dependencies(tavrin_unit_tests tavrin_introduction_fixtures)
target_compile_definitions(tavrin_unit_tests PRIVATE TAVRIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  TAVRIN_INTRODUCTION_FIXTURES="${TAVRIN_INTRODUCTION_FIXTURES_DIR}")
# Listed when ctest runs, not at build time: building needs no wine.
gtest_discover_tests(tavrin_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600 NO_PRETTY_VALUES
  PROPERTIES LABELS windows)

include(${CMAKE_SOURCE_DIR}/tests/windows/devices.cmake)
include(${CMAKE_SOURCE_DIR}/tests/windows/windows.cmake)

# ASLR with high-entropy addresses, NX and the stack protector, read from the program's file.
add_test(NAME windows_pe_hardening
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/pe_hardening_test.py $<TARGET_FILE:tavrin-m47-k2d-e>)
set_tests_properties(windows_pe_hardening PROPERTIES LABELS windows)

# The packages the build makes (cmake/windows_packages.cmake): the same program in the build
# folder, the ZIP and the MSI; the winget manifest's fields and the ZIP's hash; the MSI installed,
# upgraded and uninstalled under wine; the signing step with a time-stamping service on loopback.
foreach(case same_program winget msi timestamp)
  add_test(NAME windows_packages_${case}
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/packages_test.py ${case}
                   --build ${CMAKE_BINARY_DIR} --version ${PROJECT_VERSION})
  set_tests_properties(windows_packages_${case} PROPERTIES LABELS windows ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})
endforeach()
