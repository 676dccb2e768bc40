/*
 * Hands the process arguments to ProgramStart, whose result becomes the exit status.
 */
#include "conversion/program_start.h"

int main(int argc, char** argv) { return korvelt::ProgramStart(argc, argv); }
