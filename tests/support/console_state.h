// The whole state a look at the console can see, as one string that tests compare: every cell
// with its colour, and the cursor.
#pragma once

#include <string>

#include "display/text_console.h"

namespace korvelt::testing {

inline std::string ConsoleState(const TextConsole& console) {
  std::string state;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = console.cells().At(row, column);
      state.push_back(static_cast<char>(cell.byte));
      state.push_back(static_cast<char>(cell.colour));
    }
  }
  return state + " cursor " + std::to_string(console.cursorRow()) + "," +
         std::to_string(console.cursorColumn());
}

}  // namespace korvelt::testing
