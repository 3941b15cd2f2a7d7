# The Windows program's own devices under wine (label "windows"): camera 0 through Media
# Foundation (wine has none), the accept question in a message box answered on a virtual screen,
# and the viewer command handing the QR picture's path to the program registered for .svg. Each
# test works in its own copy of the build's prefix (TAVRIN_WINE_PREFIX).
add_executable(tavrin_scanned_question tests/windows/scanned_question.cpp)
target_compile_options(tavrin_scanned_question PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_scanned_question PRIVATE ${TAVRIN_LAYER_TARGETS})
add_executable(tavrin_box_text tests/windows/box_text.cpp)
target_compile_options(tavrin_box_text PRIVATE ${TAVRIN_WARNINGS})
target_link_options(tavrin_box_text PRIVATE -municode)
target_link_libraries(tavrin_box_text PRIVATE tavrin_core)
add_executable(tavrin_viewer_stand_in tests/windows/viewer_stand_in.cpp)
target_compile_options(tavrin_viewer_stand_in PRIVATE ${TAVRIN_WARNINGS})
target_link_options(tavrin_viewer_stand_in PRIVATE -municode)

foreach(device camera dialog viewer)
  add_test(NAME windows_devices_${device}
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/devices_test.py ${device}
                   --program $<TARGET_FILE:tavrin-m47-k2d-e> --question $<TARGET_FILE:tavrin_scanned_question>
                   --viewer-stand-in $<TARGET_FILE:tavrin_viewer_stand_in> --box-text $<TARGET_FILE:tavrin_box_text>)
  set_tests_properties(windows_devices_${device} PROPERTIES LABELS windows
                       ENVIRONMENT WINEPREFIX=${TAVRIN_WINE_PREFIX})
endforeach()
