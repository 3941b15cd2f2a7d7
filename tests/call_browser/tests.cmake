# Whole calls with headless Chromium as the far side, in namespaces the tests create
# (root, chromium, chromedriver and python3-selenium needed; 77 = skipped).
set(CALL_BROWSER_PROGRAM $<TARGET_FILE:tavrin-m47-k2d-e>)
set(CALL_BROWSER_PYTHON /usr/bin/python3)

add_test(NAME call_browser_we_offer
         COMMAND ${CALL_BROWSER_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_browser/browser_interop_test.py ${CALL_BROWSER_PROGRAM}
                 --ours offer --layout flat nat)
add_test(NAME call_browser_we_answer
         COMMAND ${CALL_BROWSER_PYTHON} ${CMAKE_SOURCE_DIR}/tests/call_browser/browser_interop_test.py ${CALL_BROWSER_PROGRAM}
                 --ours answer --layout flat nat)

set_tests_properties(call_browser_we_offer call_browser_we_answer
                     PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS network)
