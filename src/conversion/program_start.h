// The program's course: the arguments, then the help, the version, or the settings and the run.
#pragma once

namespace korvelt {

/// Runs the program and gives its exit status. A terminating signal ends the process by that
/// signal, after the import file is closed and the terminal restored.
int ProgramStart(int argc, const char* const* argv);

}  // namespace korvelt
