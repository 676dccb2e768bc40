// A console that is written cell by cell instead of taking bytes (the Windows console): the
// platform makes one, a presenter of the display draws on it. Its window is the part of its
// buffer that the user sees; the window may move and change its size while the program runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvelt {

/// A cell as such a console takes it: the glyph in UTF-16 and the PC colour attribute
/// (background in the high nibble, foreground in the low one).
struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint16_t attributes = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

/// Where the window lies in the console's buffer (counted from 0) and how many cells it shows.
struct ConsoleWindow {
  int left = 0;
  int top = 0;
  int rows = 0;
  int columns = 0;
  bool operator==(const ConsoleWindow&) const = default;
};

class CellConsole {
 public:
  virtual ~CellConsole() = default;
  /// The window now.
  virtual ConsoleWindow Window() = 0;
  /// Blanks every cell of the window in the colours the console had when it was opened.
  virtual void Blank(const ConsoleWindow& window) = 0;
  /// Puts rows firstRow..lastRow (from 1) of a grid of cells, width cells a row and row 1
  /// first, into the same rows of the window from its first column on; what does not fit the
  /// window is left out.
  virtual void Draw(const ConsoleWindow& window, const ConsoleCell* grid, int width, int firstRow,
                    int lastRow) = 0;
  /// Text at the console's own cursor, as the console writes text ("\r\n" ends a line, "\a"
  /// rings the bell).
  virtual void Write(std::u16string_view text) = 0;
  virtual void HideCursor() = 0;
  /// The cursor and the colours for text as they were when the console was opened, the cursor
  /// in the window's first column on the row (from 1); a row below the window's last one
  /// moves the window's content up a row to make room.
  virtual void Restore(const ConsoleWindow& window, int row) = 0;
};

}  // namespace korvelt
