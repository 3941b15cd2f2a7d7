# Two seats on two machines, each behind its own NAT router, introduced to each other both ways
# through the authority on the public side, following the user's steps: enrolment, the
# authority's JSON line as the settings, introduction, the .json carried, present, accept,
# decline, expiry (root only; 77 = skipped).
add_test(NAME introductions_two_machines
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/introductions_network/two_machines_test.py
                 $<TARGET_FILE:tavrin-m47-k2d-e> ${CMAKE_SOURCE_DIR}/tools/introduction_authority.py)
set_tests_properties(introductions_two_machines PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS network)
