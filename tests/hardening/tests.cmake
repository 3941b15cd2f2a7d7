# The program's hardening, checked as Debian checks a package's: every line of hardening-check
# (devscripts) says "yes". Only a hardened build has it (not the sanitizer or fuzz builds); the
# Windows build checks its own in tests/windows/pe_hardening_test.py.
if(TAVRIN_HARDENING AND NOT WIN32)
  add_test(NAME program_hardening
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/hardening/hardening_check.sh $<TARGET_FILE:tavrin-m47-k2d-e>)
  set_tests_properties(program_hardening PROPERTIES LABELS hardening)
endif()
