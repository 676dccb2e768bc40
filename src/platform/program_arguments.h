// The program's arguments as the command line gave them.
#pragma once

#include <string>
#include <vector>

namespace korvelt {

/// The arguments after the program's name. Where the system keeps the command line as one text
/// (Windows), it is split as the C runtime splits it, in code page 437; elsewhere argv as it
/// stands.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

}  // namespace korvelt
