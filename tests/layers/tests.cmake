# The layer rule for includes (the link checks in CMakeLists.txt cover calls), and no header of one
# system in a file of the other.
add_test(NAME layers_include_only_lower_layers
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/layers/include_rule_test.py ${CMAKE_SOURCE_DIR}/src
                 ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
# The same rule on a fixture tree, against the real layer list: the engine's header is the engine
# layer's, whether included by its path or by its bare name, so a layer that does not use the
# engine may not include it, one that does may; cgo's generated header is refused everywhere.
add_test(NAME layers_engine_header_fixture
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/layers/include_rule_test.py
                 ${CMAKE_SOURCE_DIR}/tests/layers/fixture ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
set_tests_properties(layers_engine_header_fixture PROPERTIES
  PASS_REGULAR_EXPRESSION "includes engine/tavrin_engine.h \\(introductions may not use engine\\)\n[^\n]*includes libtavrinengine.h \\(cgo's header[^\n]*\n[^\n]*includes tavrin_engine.h \\(introductions may not use engine\\)\n3 upward includes"
  FAIL_REGULAR_EXPRESSION "onboarding/")
# The system rule on a fixture tree: a Linux file may not include a Windows header, nor the other way
# round; a file built for both may include either.
add_test(NAME layers_system_header_fixture
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/layers/include_rule_test.py
                 ${CMAKE_SOURCE_DIR}/tests/layers/systems_fixture ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
set_tests_properties(layers_system_header_fixture PROPERTIES
  PASS_REGULAR_EXPRESSION "^core/descriptor_linux.cpp: includes core/handle_windows.h \\(a linux file may not use a windows header\\)\ncore/handle_windows.cpp: includes core/descriptor_linux.h \\(a windows file may not use a linux header\\)\n2 upward includes\n$")
