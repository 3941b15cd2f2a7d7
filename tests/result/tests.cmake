# A dropped Result is a compile error, not a silent loss: compiling a file that drops one must fail
# with the compiler's unused-result diagnostic (g++ and clang word it alike).
add_test(NAME result_cannot_be_dropped
         COMMAND ${CMAKE_CXX_COMPILER} -std=gnu++23 -fsyntax-only -Werror=unused-result
                 -I${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/result/dropped_result.cpp)
set_tests_properties(result_cannot_be_dropped PROPERTIES
                     PASS_REGULAR_EXPRESSION "ignoring return(ed)? value of type [^ ]*Result")
