#include "front_end/program.h"
#include "front_end/program_arguments.h"

int main(int argc, char** argv) { return tavrin::run_program(tavrin::program_arguments(argc, argv)); }
