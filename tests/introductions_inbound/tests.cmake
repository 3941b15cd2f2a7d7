# The stand-alone introduction signer's command line, checked by the built program.
add_test(NAME introductions_signer_cli
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/introductions_inbound/signer_cli_test.sh
                 $<TARGET_FILE:tavrin-m47-k2d-e>)
# A contacts store on a full, and on a read-only, file system (root only; 77 = skipped).
add_test(NAME introductions_accept_into_full_store
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/introductions_inbound/full_store_test.sh
                 $<TARGET_FILE:tavrin-m47-k2d-e>)
set_tests_properties(introductions_accept_into_full_store PROPERTIES SKIP_RETURN_CODE 77)
