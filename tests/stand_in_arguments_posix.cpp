/*
 * Returns the command-line arguments after the program name, each as a path.
 */
#include "stand_in_arguments.h"

std::vector<std::filesystem::path> standInArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }
