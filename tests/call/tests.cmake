# The call set-up between two processes in two network namespaces the test creates (root only;
# 77 = skipped): exact output, signal files and SDP, repeated runs in one directory.
add_test(NAME call_setup_two_namespaces
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/call/call_setup_test.py
                 $<TARGET_FILE:tavrin-m47-k2d-e> --runs 5)
# A STUN host name that cannot be resolved there: gathering goes on with host candidates only.
add_test(NAME call_setup_unresolvable_stun_host
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/call/call_setup_test.py
                 $<TARGET_FILE:tavrin-m47-k2d-e> --runs 1 --stun-host stun.invalid)
# A name service that never answers: the look-up is abandoned after its time limit.
add_test(NAME call_setup_hanging_name_service
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/call/call_setup_test.py
                 $<TARGET_FILE:tavrin-m47-k2d-e> --runs 1 --stun-host stun.invalid --hanging-dns)
set_tests_properties(call_setup_two_namespaces call_setup_unresolvable_stun_host call_setup_hanging_name_service
                     PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS network)
# The peer's candidates, bounded before the engine sees them: refused kinds dropped with the call
# still made, an offer of 300 candidates refused with no check sent, exactly 64 taken (root only;
# 77 = skipped).
add_test(NAME call_setup_remote_candidates_bounded
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/call/remote_candidates_test.py
                 $<TARGET_FILE:tavrin-m47-k2d-e>)
set_tests_properties(call_setup_remote_candidates_bounded PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS network)
