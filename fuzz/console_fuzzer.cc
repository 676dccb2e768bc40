// The bytes drive a sequence of console operations: windows, cursor moves (valid or not),
// colours, clears, texts of any bytes, with and without a line end, and, through the run's
// display, which may keep them back, echoed lines, alone or in runs, and status updates.
// Whenever the fuzzer looks (after about half the operations, so that what is kept back can
// wait across others) the display is settled and the console must equal a reference that
// applies the writing rules one byte at a time, with no runs, pieces, rotated rows or
// backlog; a WriteText must keep the cursor in its window and every row outside it as it was.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/cell_buffer.h"
#include "display/deferred_display.h"
#include "display/display_operations.h"
#include "display/text_console.h"
#include "fuzz_support.h"
#include "support/reference_console.h"

namespace korvelt::fuzz {
namespace {

using testing::RecordingListener;
using testing::ReferenceConsole;

constexpr int kRows = ReferenceConsole::kRows;
constexpr int kColumns = ReferenceConsole::kColumns;
constexpr int kPendingWrap = ReferenceConsole::kPendingWrap;

using Screen = std::array<korvelt::Cell, kRows * kColumns>;

Screen Snapshot(const TextConsole& console) {
  Screen screen;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      screen[(row - 1) * kColumns + column - 1] = console.cells().At(row, column);
    }
  }
  return screen;
}

void CheckSame(const TextConsole& console, const Screen& screen, const ReferenceConsole& reference,
               const RecordingListener* listener) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const korvelt::Cell& cell = screen[(row - 1) * kColumns + column - 1];
      const korvelt::Cell& expected = reference.At(row, column);
      Check(cell.byte == expected.byte, "a cell's byte differs from the byte-by-byte rules");
      Check(cell.colour == expected.colour, "a cell's colour differs from the byte-by-byte rules");
    }
  }
  Check(console.cursorRow() == reference.row(), "the cursor row differs from the rules");
  Check(console.cursorColumn() == reference.column(), "the cursor column differs from the rules");
  Check(console.NextByteRow() == reference.NextByteRow(), "NextByteRow differs from the rules");
  Check(console.windowTop() == reference.top() && console.windowBottom() == reference.bottom(),
        "the window differs from the rules");
  Check(console.colour() == reference.colour(), "the colour differs from the rules");
  Check(console.streaming() == reference.streaming(), "streaming differs from the rules");
  if (listener != nullptr) {
    Check(listener->events == reference.events(), "what was streamed differs from the rules");
  }
}

void CheckCursorInWindow(const TextConsole& console) {
  Check(console.cursorRow() >= console.windowTop() && console.cursorRow() <= console.windowBottom(),
        "the cursor row left the window");
  Check(console.cursorColumn() >= 1 && console.cursorColumn() <= kPendingWrap,
        "the cursor column left 1-81");
}

/// The rows outside the window, which no WriteText may touch, compared before and after.
void CheckOutsideUnchanged(const TextConsole& console, const Screen& before, const Screen& after) {
  for (int row = 1; row <= kRows; ++row) {
    if (row >= console.windowTop() && row <= console.windowBottom()) continue;
    for (int index = (row - 1) * kColumns; index < row * kColumns; ++index) {
      Check(after[index] == before[index], "WriteText changed a row outside the window");
    }
  }
}

// The status update by the steps it stands for.
bool UpdateStatusByItsSteps(ReferenceConsole& reference, std::uint64_t number) {
  const int row = reference.NextByteRow();
  reference.SetTextWindow(kFullTop, kFullBottom);
  reference.SetColour(kHighlightForeground);
  reference.MoveCursor(kStatusRow, 1);
  reference.WriteText("Bulletinnr:", kNoLineEnd);
  std::string text(1, ' ');
  text.append(std::to_string(number)).push_back(' ');
  reference.WriteText(text, kLineEnd);
  reference.SetColour(kNormalForeground);
  reference.SetTextWindow(kEchoTop, kEchoBottom);
  return reference.MoveCursor(row, 1);
}

class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  int Next() { return empty() ? 0 : data_[at_++]; }
  std::string_view Take(std::size_t count) {
    count = std::min(count, size_ - std::min(at_, size_));
    const std::string_view taken(reinterpret_cast<const char*>(data_) + at_, count);
    at_ += count;
    return taken;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace
}  // namespace korvelt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvelt;
  using namespace korvelt::fuzz;
  ByteSource bytes(data, size);
  TextConsole console;
  DeferredDisplay display(console);
  ReferenceConsole reference;
  RecordingListener recorder;
  // Without a listener the console takes other paths: nothing is queued for streaming.
  RecordingListener* listener = (bytes.Next() & 1) != 0 ? &recorder : nullptr;
  console.SetListener(listener);

  Screen before = Snapshot(console);
  int cursorRowBefore = console.cursorRow();
  int cursorColumnBefore = console.cursorColumn();
  std::uint64_t generationBefore = console.generation();
  bool lookedLast = true;  // the step before looked, so `before` is the screen this step found
  while (!bytes.empty()) {
    const int step = bytes.Next();
    const int operation = step % 14;
    const bool look = (step & 0x40) == 0 || bytes.empty();
    if (operation < 5) {
      const int control = bytes.Next();
      const bool endLine = (control & 1) != 0;
      // Mostly texts up to a row and a half, sometimes several rows.
      std::size_t length = static_cast<std::size_t>(control >> 1);
      if (operation == 4) length *= 4;
      const std::string_view text = bytes.Take(length);
      display.console().WriteText(text, endLine);
      reference.WriteText(text, endLine);
    } else if (operation == 5) {
      const int first = bytes.Next() % kRows + 1;
      const int second = bytes.Next() % kRows + 1;
      display.console().SetTextWindow(std::min(first, second), std::max(first, second));
      reference.SetTextWindow(std::min(first, second), std::max(first, second));
    } else if (operation == 6) {
      // Rows 0 and 26 and columns 0, 81 and 82 are refused, as is any row outside the window.
      const int row = bytes.Next() % (kRows + 2);
      const int column = bytes.Next() % (kColumns + 3);
      const bool moved = display.console().MoveCursor(row, column);
      Check(moved == reference.MoveCursor(row, column),
            "MoveCursor's answer differs from the rules");
    } else if (operation == 7) {
      const int colour = bytes.Next();
      if ((colour & 0x80) != 0) {
        display.console().SetColour(colour & 0x0F);
        reference.SetColour(colour & 0x0F);
      } else {
        display.console().SetColour(colour & 0x0F, (colour >> 4) & 0x07);
        reference.SetColour(colour & 0x0F, (colour >> 4) & 0x07);
      }
    } else if (operation == 8) {
      display.console().ClearTextWindow();
      reference.ClearTextWindow();
    } else if (operation == 9) {
      if ((bytes.Next() & 1) != 0) {
        display.console().SpanWholeScreen();
        reference.SpanWholeScreen();
      } else {
        display.console().ResumeStreaming();
        reference.ResumeStreaming();
      }
    } else if (operation == 10) {
      const std::string_view line = bytes.Take(static_cast<std::size_t>(bytes.Next() % 100));
      display.EchoLine(line);
      reference.WriteText(line, kLineEnd);
    } else if (operation == 11) {
      // A run as the export gives it: lines of up to 100 bytes without CR, LF, NUL, the bell or
      // a byte that moves the cursor up.
      std::string run;
      for (int count = bytes.Next() % 40; count > 0; --count) {
        std::string line(bytes.Take(static_cast<std::size_t>(bytes.Next() % 100)));
        for (char& byte : line) {
          if (byte == '\r' || byte == '\n' || byte == '\0' || byte == 0x07 || byte == 0x0B ||
              byte == 0x0C || byte == 0x1D || byte == 0x1E) {
            byte = 'a';
          }
        }
        reference.WriteText(line, kLineEnd);
        run += line + "\r\n";
      }
      display.EchoLines(run, static_cast<std::size_t>(std::ranges::count(run, '\n')));
    } else if (operation == 12) {
      Check(display.console().NextByteRow() == reference.NextByteRow(),
            "NextByteRow differs from the rules");
    } else {
      // A status update of any number: one smaller than the number kept back cannot wait.
      const auto number = static_cast<std::uint64_t>(bytes.Next()) << (bytes.Next() % 40);
      Check(display.UpdateStatus(number) == UpdateStatusByItsSteps(reference, number),
            "UpdateStatus's answer differs from its steps");
    }
    if (!look) {
      lookedLast = false;
      continue;
    }
    display.Settle();
    const Screen after = Snapshot(console);
    CheckSame(console, after, reference, listener);
    CheckCursorInWindow(console);
    if (lookedLast && operation < 5) CheckOutsideUnchanged(console, before, after);
    const bool changed = after != before || console.cursorRow() != cursorRowBefore ||
                         console.cursorColumn() != cursorColumnBefore;
    Check(!changed || console.generation() > generationBefore,
          "a change of the cells or the cursor left the generation as it was");
    before = after;
    cursorRowBefore = console.cursorRow();
    cursorColumnBefore = console.cursorColumn();
    generationBefore = console.generation();
    lookedLast = true;
  }
  return 0;
}
