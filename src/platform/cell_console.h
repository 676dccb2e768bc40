// The console behind a descriptor when it is one that is written cell by cell (the Windows
// console). A terminal takes bytes instead: POSIX systems have no such console.
#pragma once

#include <memory>

#include "common/cell_console.h"

namespace korvelt {

/// The console that fd writes to, its cursor and colours taken as they are now; null when fd
/// leads to a file, a pipe, a terminal or anything else.
std::unique_ptr<CellConsole> OpenCellConsole(int fd);

}  // namespace korvelt
