# The layer rule for includes (the link checks in CMakeLists.txt cover calls).
add_test(NAME layers_include_only_lower_layers
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/layers/include_rule_test.py ${CMAKE_SOURCE_DIR}/src
                 ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
