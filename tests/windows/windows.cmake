# Scripted tests of the Windows build (label "windows"), run on Linux: the program under wine in
# this build tree's prefix (TAVRIN_WINE_PREFIX), beside the Linux build's program, given at configure
# time (scripts/build-windows passes build/tavrin-m47-k2d-e).
# Runs a program in a console of its own and reads the console's screen back (user_systems_test.py,
# console_screen).
add_executable(tavrin_console_screen tests/windows/console_screen.cpp)
target_compile_options(tavrin_console_screen PRIVATE ${TAVRIN_WARNINGS})
target_link_options(tavrin_console_screen PRIVATE -municode)
target_link_libraries(tavrin_console_screen PRIVATE tavrin_core)
set(TAVRIN_LINUX_PROGRAM "" CACHE FILEPATH "The Linux build's program, for the tests that compare or pair the two")
if(NOT TAVRIN_LINUX_PROGRAM)
  return()
endif()
set(TAVRIN_EXE $<TARGET_FILE:tavrin-m47-k2d-e>)

# Every role that needs neither a camera nor a desktop, on the shared fixtures: the same output.
add_test(NAME windows_same_output
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/same_output_test.py
                 ${TAVRIN_LINUX_PROGRAM} ${TAVRIN_EXE})
set_tests_properties(windows_same_output PROPERTIES LABELS windows ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})
# The same with Media Foundation's DLLs disabled, as on Windows N and KN and Windows Server: the
# program imports none of them, so every role but scan-intercom is unchanged.
add_test(NAME windows_same_output_without_media_foundation
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/same_output_test.py
                 ${TAVRIN_LINUX_PROGRAM} ${TAVRIN_EXE})
set_tests_properties(windows_same_output_without_media_foundation PROPERTIES LABELS windows
                     ENVIRONMENT "WINEPREFIX=${TAVRIN_WINE_PREFIX};TAVRIN_WINE_DLL_OVERRIDES=mfplat,mf,mfreadwrite=d")

# Set up as users' systems differ from wine's default prefix: no Media Foundation, other languages,
# a console, long paths, DLLs planted beside the exe, a root certificate of the user's own; and the
# exe's resources.
foreach(case media_foundation locales console console_screen long_paths planted_dlls system_trust resources)
  add_test(NAME windows_user_systems_${case}
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/user_systems_test.py ${case}
                   --program ${TAVRIN_EXE} --version ${PROJECT_VERSION} --license ${CMAKE_SOURCE_DIR}/LICENSE
                   --planted-dll $<TARGET_FILE:tavrin_planted_dll>
                   --console-screen $<TARGET_FILE:tavrin_console_screen>)
  set_tests_properties(windows_user_systems_${case} PROPERTIES LABELS windows ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})
endforeach()

# The peer's candidates, bounded before the engine sees them, with the Windows program answering
# the Linux one's offer (root only; 77 = skipped).
add_test(NAME windows_call_remote_candidates_bounded
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/call/remote_candidates_test.py ${TAVRIN_LINUX_PROGRAM}
                 --answer-program ${TAVRIN_EXE})
set_tests_properties(windows_call_remote_candidates_bounded PROPERTIES LABELS "windows;network" SKIP_RETURN_CODE 77
                     TIMEOUT 400 ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})

# Calls between the Windows program and the Linux one, each in a network namespace of its own with a
# wine prefix of its own, in both roles: on one link, and across two NATs through a STUN server that
# answers only RFC 5389 requests (root only; 77 = skipped).
set(nat_call ${CMAKE_SOURCE_DIR}/tests/call_media/nat_call_test.py)
foreach(windows_side offer answer)
  add_test(NAME windows_call_${windows_side}s_one_network
           COMMAND /usr/bin/python3 ${nat_call} ${TAVRIN_LINUX_PROGRAM} --${windows_side}-program ${TAVRIN_EXE}
                   --layout flat --runs 2)
  add_test(NAME windows_call_${windows_side}s_two_nats
           COMMAND /usr/bin/python3 ${nat_call} ${TAVRIN_LINUX_PROGRAM} --${windows_side}-program ${TAVRIN_EXE}
                   --layout nat --stun-rfc5389-only --runs 3)
  set_tests_properties(windows_call_${windows_side}s_one_network windows_call_${windows_side}s_two_nats PROPERTIES
                       LABELS "windows;network" SKIP_RETURN_CODE 77 ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})
endforeach()

# The answer carried after 58 s across two NATs that forget a UDP mapping after 30 s without a
# packet, with the Windows program in each role, both calls at once.
add_test(NAME windows_call_late_answer_two_nats
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/call_media/late_carry_test.py ${TAVRIN_LINUX_PROGRAM}
                 --windows-exe ${TAVRIN_EXE})
set_tests_properties(windows_call_late_answer_two_nats PROPERTIES LABELS "windows;network" SKIP_RETURN_CODE 77
                     TIMEOUT 400 ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})

# The ZIP a user gets (cpack), unpacked into a folder named with a blank and a letter beyond ASCII,
# run from there: the same output as the build's own program.
add_test(NAME windows_zip
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/zip_test.py ${CMAKE_BINARY_DIR} ${TAVRIN_EXE})
set_tests_properties(windows_zip PROPERTIES LABELS windows ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})

# The store's files and a signal file written onto a full or read-only file system, by both
# programs: one error line, nothing partly written or temporary left, and the same run succeeds
# once there is room (root only; 77 = skipped).
add_test(NAME windows_store_writes
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/store_writes_test.py
                 ${TAVRIN_LINUX_PROGRAM} ${TAVRIN_EXE})
set_tests_properties(windows_store_writes PROPERTIES LABELS windows SKIP_RETURN_CODE 77
                     ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})
