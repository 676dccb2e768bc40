/*
 * Paints a grid of character cells over the visible part of a Windows console and puts the console
 * back afterwards. The colours and cursor read on opening are kept unchanged, so that blanking and
 * restoring use them however the drawing went. Blanking, drawing and restoring work in the window
 * the caller passes in, in screen buffer coordinates, and do not measure it again.
 */
#include "platform/cell_console.h"

#include <algorithm>
#include <vector>

#include "platform/win32/system.h"

namespace korvelt {
namespace {

class WindowsConsole final : public CellConsole {
 public:
  WindowsConsole(HANDLE handle, WORD attributes, const CONSOLE_CURSOR_INFO& cursor)
      : handle_(handle), attributes_(attributes), cursor_(cursor) {}

  ConsoleWindow Window() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handle_, &info)) return {};
    // Both edges are inclusive, hence the 1: Top 10 and Bottom 34 make 25 rows.
    return {info.srWindow.Left, info.srWindow.Top, info.srWindow.Bottom - info.srWindow.Top + 1,
            info.srWindow.Right - info.srWindow.Left + 1};
  }

  void Blank(const ConsoleWindow& window) override {
    // Row by row: the buffer may be wider than the window.
    for (int row = 0; row < window.rows; ++row) {
      const COORD start{static_cast<SHORT>(window.left), static_cast<SHORT>(window.top + row)};
      DWORD done = 0;
      FillConsoleOutputCharacterW(handle_, L' ', window.columns, start, &done);
      FillConsoleOutputAttribute(handle_, attributes_, window.columns, start, &done);
    }
  }

  void Draw(const ConsoleWindow& window, const ConsoleCell* grid, int width, int firstRow,
            int lastRow) override {
    const int rows = std::min(lastRow, window.rows);
    const int columns = std::min(width, window.columns);
    if (firstRow > rows || columns <= 0) return;
    cells_.resize(static_cast<std::size_t>(width) * rows);
    // Rows count from 1 and lastRow is included: with width 80, rows 3 to 5 fill cells 160 to 399.
    // Cells before them may be stale, but are not sent.
    for (std::size_t at = static_cast<std::size_t>(width) * (firstRow - 1); at < cells_.size();
         ++at) {
      cells_[at].Char.UnicodeChar = grid[at].glyph;
      cells_[at].Attributes = grid[at].attributes;
    }
    SMALL_RECT region{
        static_cast<SHORT>(window.left), static_cast<SHORT>(window.top + firstRow - 1),
        static_cast<SHORT>(window.left + columns - 1), static_cast<SHORT>(window.top + rows - 1)};
    WriteConsoleOutputW(handle_, cells_.data(),
                        COORD{static_cast<SHORT>(width), static_cast<SHORT>(rows)},
                        COORD{0, static_cast<SHORT>(firstRow - 1)}, &region);
  }

  void Write(std::u16string_view text) override {
    while (!text.empty()) {
      DWORD written = 0;
      const DWORD length = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 15));
      // The console may take less than was asked, so the loop goes on after what it took; no
      // progress ends it and drops the rest.
      if (!WriteConsoleW(handle_, text.data(), length, &written, nullptr) || written == 0) return;
      text.remove_prefix(written);
    }
  }

  void HideCursor() override {
    CONSOLE_CURSOR_INFO hidden = cursor_;
    hidden.bVisible = FALSE;
    SetConsoleCursorInfo(handle_, &hidden);
  }

  void Restore(const ConsoleWindow& window, int row) override {
    SetConsoleTextAttribute(handle_, attributes_);
    SetConsoleCursorInfo(handle_, &cursor_);
    if (window.rows <= 0) return;
    const int onRow = std::min(row, window.rows);
    SetConsoleCursorPosition(handle_, COORD{static_cast<SHORT>(window.left),
                                            static_cast<SHORT>(window.top + onRow - 1)});
    // A row below the window is reached by a line break from the last one, which scrolls if the
    // buffer ends there.
    if (row > window.rows) Write(u"\r\n");
  }

 private:
  // Not closed here, so it must outlive this object.
  HANDLE handle_;
  WORD attributes_;
  CONSOLE_CURSOR_INFO cursor_;
  std::vector<CHAR_INFO> cells_;
};

}  // namespace

std::unique_ptr<CellConsole> OpenCellConsole(int fd) {
  const HANDLE handle = win32::HandleOf(fd);
  CONSOLE_SCREEN_BUFFER_INFO info;
  CONSOLE_CURSOR_INFO cursor;
  // These queries also serve as the test: they fail on a file or pipe.
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info) ||
      !GetConsoleCursorInfo(handle, &cursor)) {
    return nullptr;
  }
  return std::make_unique<WindowsConsole>(handle, info.wAttributes, cursor);
}

}  // namespace korvelt
