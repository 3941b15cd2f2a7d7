# The stand-alone introduction signer's command line, checked by the built program.
add_test(NAME introductions_signer_cli
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/introductions_inbound/signer_cli_test.sh
                 $<TARGET_FILE:tavrin-m47-k2d-e>)
