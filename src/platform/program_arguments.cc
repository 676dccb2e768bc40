/*
 * Copies argv without the program's name; an argc of 0 gives an empty vector.
 */
#include "platform/program_arguments.h"

namespace korvelt {

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace korvelt
