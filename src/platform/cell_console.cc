#include "platform/cell_console.h"

namespace korvelt {

std::unique_ptr<CellConsole> OpenCellConsole(int /*fd*/) { return nullptr; }

}  // namespace korvelt
