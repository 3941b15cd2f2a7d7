/*
 * Restricts the library search first, then hands the outcome and the arguments to run_program.
 */
#include "front_end/process_start.h"
#include "front_end/program.h"
#include "front_end/program_arguments.h"

int main(int argc, char** argv) {
    tavrin::Result<void> library_search = tavrin::restrict_library_search();
    return tavrin::run_program(tavrin::program_arguments(argc, argv), library_search);
}
