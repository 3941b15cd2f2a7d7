# The manual page as it is installed (version filled in), linted by groff and mandoc.
if(TAVRIN_MAN_PAGE)
  add_test(NAME man_page_lint
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/docs/man_page_lint.sh ${TAVRIN_MAN_PAGE})
  set_tests_properties(man_page_lint PROPERTIES LABELS docs SKIP_RETURN_CODE 77)
endif()

# The generator of THIRD_PARTY_NOTICES's Go part, on small engines whose modules are local.
add_test(NAME go_module_notices
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/docs/go_module_notices_test.py
                 ${CMAKE_SOURCE_DIR}/tools/go_module_notices.py ${GO_EXECUTABLE})
set_tests_properties(go_module_notices PROPERTIES LABELS docs)
