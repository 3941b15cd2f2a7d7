# The manual pages as they are installed (version filled in), linted by groff and mandoc.
if(TAVRIN_MAN_PAGE)
  add_test(NAME man_page_lint
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/docs/man_page_lint.sh ${TAVRIN_MAN_PAGE})
  set_tests_properties(man_page_lint PROPERTIES LABELS docs SKIP_RETURN_CODE 77)
endif()
if(TAVRIN_AUTHORITY_MAN_PAGE)
  add_test(NAME authority_man_page_lint
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/docs/man_page_lint.sh ${TAVRIN_AUTHORITY_MAN_PAGE})
  set_tests_properties(authority_man_page_lint PROPERTIES LABELS docs SKIP_RETURN_CODE 77)
endif()

# The package takes its version from the CMake project, and Debian wants the changelog's newest
# entry to be that version: a version raised without a changelog entry fails here.
add_test(NAME package_changelog_has_project_version
         COMMAND bash -c "head -n 1 \"$1\" | grep -qF \"(${PROJECT_VERSION})\" || { echo \"newest entry is not ${PROJECT_VERSION}: $(head -n 1 \"$1\")\"; exit 1; }"
                 -- ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
set_tests_properties(package_changelog_has_project_version PROPERTIES LABELS docs)

# The generator of THIRD_PARTY_NOTICES's Go part, on small engines whose modules are local.
add_test(NAME go_module_notices
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/docs/go_module_notices_test.py
                 ${CMAKE_SOURCE_DIR}/tools/go_module_notices.py ${GO_EXECUTABLE})
set_tests_properties(go_module_notices PROPERTIES LABELS docs)

# One home per fact: README.md short, the settings' names the same in the manual page, settings.h
# and the front end, no sentence of the manual's reference sections repeated in README.md or doc/,
# every doc/ page linked from README.md and every relative link reaching its file and heading.
add_test(NAME docs_one_home
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/docs/docs_one_home_test.py ${CMAKE_SOURCE_DIR})
set_tests_properties(docs_one_home PROPERTIES LABELS docs)
