// The bytes drive a sequence of console operations: windows, cursor moves (valid or not),
// colours, clears, texts of any bytes, with and without a line end, echoed lines, alone or in
// runs, and writes held back as a number, all of which the console may keep back. Whenever the
// fuzzer looks (after about half the operations, so that what is kept back can wait across
// others) the console must equal a reference that applies the writing rules one byte at a
// time, with no runs, pieces, rotated rows, backlog or held write; a WriteText must keep the
// cursor in its window and every row outside it as it was.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "display/cell_buffer.h"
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

// The number's digits from column 1: a larger number has as many digits at least.
void PutDigits(CellBuffer& cells, int row, Colour colour, std::uint64_t number) {
  const std::string digits = std::to_string(number);
  cells.Put(row, 1, digits.data(), digits.size(), colour);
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
  ReferenceConsole reference;
  RecordingListener recorder;
  // Without a listener the console takes other paths: nothing is queued for streaming.
  RecordingListener* listener = (bytes.Next() & 1) != 0 ? &recorder : nullptr;
  console.SetListener(listener);

  // The runs of echoed lines are made here and must outlive the console's views of them.
  std::deque<std::string> runs;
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
      console.WriteText(text, endLine);
      reference.WriteText(text, endLine);
    } else if (operation == 5) {
      const int first = bytes.Next() % kRows + 1;
      const int second = bytes.Next() % kRows + 1;
      console.SetTextWindow(std::min(first, second), std::max(first, second));
      reference.SetTextWindow(std::min(first, second), std::max(first, second));
    } else if (operation == 6) {
      // Rows 0 and 26 and columns 0, 81 and 82 are refused, as is any row outside the window.
      const int row = bytes.Next() % (kRows + 2);
      const int column = bytes.Next() % (kColumns + 3);
      const bool moved = console.MoveCursor(row, column);
      Check(moved == reference.MoveCursor(row, column),
            "MoveCursor's answer differs from the rules");
    } else if (operation == 7) {
      const int colour = bytes.Next();
      if ((colour & 0x80) != 0) {
        console.SetColour(colour & 0x0F);
        reference.SetColour(colour & 0x0F);
      } else {
        console.SetColour(colour & 0x0F, (colour >> 4) & 0x07);
        reference.SetColour(colour & 0x0F, (colour >> 4) & 0x07);
      }
    } else if (operation == 8) {
      console.ClearTextWindow();
      reference.ClearTextWindow();
    } else if (operation == 9) {
      if ((bytes.Next() & 1) != 0) {
        console.SpanWholeScreen();
        reference.SpanWholeScreen();
      } else {
        console.ResumeStreaming();
        reference.ResumeStreaming();
      }
    } else if (operation == 10) {
      const std::string_view line = bytes.Take(static_cast<std::size_t>(bytes.Next() % 100));
      console.EchoLater(line);
      reference.WriteText(line, kLineEnd);
    } else if (operation == 11) {
      // A run as the export gives it: lines of up to 100 bytes without CR, LF, NUL, the bell or
      // a byte that moves the cursor up.
      std::string& run = runs.emplace_back();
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
      console.EchoLinesLater(run, static_cast<std::size_t>(std::ranges::count(run, '\n')));
    } else if (operation == 12) {
      Check(console.NextByteRow() == reference.NextByteRow(), "NextByteRow differs from the rules");
    } else {
      // A write held back as a number, as the status row is, on any row.
      const int row = bytes.Next() % kRows + 1;
      const auto number = static_cast<std::uint64_t>(bytes.Next()) << (bytes.Next() % 40);
      const bool held = console.HoldWrite(row, &PutDigits, number);
      Check(held == !reference.streaming(), "a write was held while streaming, or refused");
      if (held) reference.Put(row, 1, std::to_string(number));
    }
    if (!look) {
      lookedLast = false;
      continue;
    }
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
