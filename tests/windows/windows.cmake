# Scripted tests of the Windows build (label "windows"), run on Linux: the program under wine in
# this build tree's prefix (TAVRIN_WINE_PREFIX), beside the Linux build's program, given at configure
# time (scripts/build-windows passes build/tavrin-m47-k2d-e).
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

# Calls between the Windows program and the Linux one, each in a network namespace of its own with a
# wine prefix of its own, in both roles: on one link, and across two NATs through a STUN server that
# answers only RFC 5389 requests (root only; 77 = skipped).
set(nat_call ${CMAKE_SOURCE_DIR}/tools/netns/nat_call_test.py)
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
