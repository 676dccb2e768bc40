// Text without control bytes, the bulk of every echoed export line, goes into the cells a row
// piece at a time; text with control bytes is split into such pieces around each control
// byte. While the console streams, the ordinary bytes of a piece are queued as a view into the
// caller's text and handed on in one StreamText call, so nothing is copied or allocated.
#include "display/text_console.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>

namespace korvelt {
namespace {

// The bytes that act instead of showing their glyph; the rest of 0x00-0x1F shows as glyphs.
constexpr std::array<bool, 256> kControlBytes = [] {
  std::array<bool, 256> table{};
  for (int byte : {0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F}) table[byte] = true;
  return table;
}();

constexpr int kTabWidth = 8;

// What a tab streams. One row's worth, so the blanks of several tabs on a row form one run.
constexpr char kBlanks[kScreenColumns + 1] =
    "                                                                                ";

bool AnyControlByte(const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (kControlBytes[static_cast<std::uint8_t>(bytes[i])]) return true;
  }
  return false;
}

bool HasControlByte(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  const char* bytes = text.data();
  std::size_t left = text.size();
  for (; left >= kWord; bytes += kWord, left -= kWord) {
    std::uint64_t word;
    std::memcpy(&word, bytes, kWord);
    // Exact test for a byte below 0x20 somewhere in the word; most of that range shows as
    // glyphs, so only then are the eight bytes looked up one by one.
    const bool belowBlank = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
    if (belowBlank && AnyControlByte(bytes, kWord)) return true;
  }
  return AnyControlByte(bytes, left);
}

std::size_t OrdinaryPrefix(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && !kControlBytes[static_cast<std::uint8_t>(text[length])]) ++length;
  return length;
}

// Cells from bytes, four at a time: each byte spread into the low half of a 16-bit lane, the
// colour put into every high half. The cells' layout (byte, then colour) is that of a
// little-endian 16-bit lane.
void FillCells(Cell* cells, const char* bytes, std::size_t length, Colour colour) {
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, byte) == 0 && offsetof(Cell, colour) == 1);
  static_assert(std::endian::native == std::endian::little);
  const std::uint64_t colours = 0x0100010001000100u * colour;
  std::size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    std::uint32_t four;
    std::memcpy(&four, bytes + i, sizeof four);
    std::uint64_t lanes = four;
    lanes = (lanes | (lanes << 16)) & 0x0000FFFF0000FFFFu;
    lanes = (lanes | (lanes << 8)) & 0x00FF00FF00FF00FFu;
    lanes |= colours;
    std::memcpy(static_cast<void*>(cells + i), &lanes, sizeof lanes);
  }
  for (; i < length; ++i) cells[i] = Cell{static_cast<std::uint8_t>(bytes[i]), colour};
}

}  // namespace

TextConsole::TextConsole() = default;

void TextConsole::SetTextWindow(int top, int bottom) {
  assert(1 <= top && top <= bottom && bottom <= kScreenRows);
  windowTop_ = top;
  windowBottom_ = bottom;
  cursorRow_ = top;
  cursorColumn_ = 1;
  ++generation_;
}

void TextConsole::ClearTextWindow() {
  BlankWindowRows();
  cells_.BlankRow(kScreenRows, colour_);
  cursorRow_ = windowTop_;
  cursorColumn_ = 1;
  streaming_ = false;
  ++generation_;
}

void TextConsole::SetColour(int foreground) { colour_ = MakeColour(foreground, colour_ >> 4); }

void TextConsole::SetColour(int foreground, int background) {
  colour_ = MakeColour(foreground, background);
}

bool TextConsole::MoveCursor(int row, int column) {
  if (row < windowTop_ || row > windowBottom_ || column < 1 || column > kScreenColumns) {
    return false;
  }
  cursorRow_ = row;
  cursorColumn_ = column;
  ++generation_;
  return true;
}

int TextConsole::CursorRow() const {
  if (cursorColumn_ > kScreenColumns && cursorRow_ < windowBottom_) return cursorRow_ + 1;
  return cursorRow_;
}

void TextConsole::WriteText(std::string_view text, bool endLine) {
  if (text.empty() && !endLine) return;
  // A text that fits a row never starts in the middle of one and breaks.
  if (text.size() > static_cast<std::size_t>(ColumnsLeft()) && cursorColumn_ != 1) LineEnd();
  if (HasControlByte(text)) {
    WriteBytes(text);
  } else {
    WriteRun(text);
  }
  FlushStream();
  if (endLine) LineEnd();
  ++generation_;
}

void TextConsole::SpanWholeScreen() {
  windowTop_ = 1;
  windowBottom_ = kScreenRows;
}

void TextConsole::LineEnd() {
  assert(cursorRow_ >= windowTop_ && cursorRow_ <= windowBottom_);
  FlushStream();
  if (streaming_ && listener_ != nullptr) listener_->StreamLineEnd();
  if (cursorRow_ == windowBottom_) {
    cells_.ScrollUp(windowTop_, windowBottom_, colour_);
  } else {
    ++cursorRow_;
  }
  cursorColumn_ = 1;
}

void TextConsole::WriteRun(std::string_view run) {
  while (!run.empty()) {
    if (cursorColumn_ > kScreenColumns) LineEnd();
    const std::size_t length = std::min(run.size(), static_cast<std::size_t>(ColumnsLeft()));
    FillCells(cells_.MutableRow(cursorRow_) + (cursorColumn_ - 1), run.data(), length, colour_);
    StreamOrdinary(run.data(), length);
    cursorColumn_ += static_cast<int>(length);
    run.remove_prefix(length);
  }
}

void TextConsole::WriteBytes(std::string_view text) {
  while (!text.empty()) {
    const std::size_t ordinary = OrdinaryPrefix(text);
    WriteRun(text.substr(0, ordinary));
    if (ordinary == text.size()) return;
    WriteControl(static_cast<std::uint8_t>(text[ordinary]));
    text.remove_prefix(ordinary + 1);
  }
}

void TextConsole::WriteControl(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      FlushStream();  // the bell comes after the text before it
      if (listener_ != nullptr) listener_->Bell();
      break;
    case 0x09:
      Tab();
      break;
    case 0x0A:
    case 0x0D:
      LineEnd();
      break;
    case 0x0B:
      cursorRow_ = windowTop_;
      cursorColumn_ = 1;
      break;
    case 0x0C:
      BlankWindowRows();
      cursorRow_ = windowTop_;
      cursorColumn_ = 1;
      break;
    case 0x1C:
      if (cursorColumn_ < kScreenColumns) {
        ++cursorColumn_;
      } else if (cursorRow_ < windowBottom_) {
        ++cursorRow_;
        cursorColumn_ = 1;
      }
      break;
    case 0x1D:
      if (cursorColumn_ > 1) {
        --cursorColumn_;  // from the pending-wrap state to column 80
      } else if (cursorRow_ > windowTop_) {
        --cursorRow_;
        cursorColumn_ = kScreenColumns;
      }
      break;
    case 0x1E:
      if (cursorRow_ > windowTop_) --cursorRow_;
      break;
    case 0x1F:
      if (cursorRow_ < windowBottom_) ++cursorRow_;
      break;
    default:
      assert(false && "not a control byte");
  }
}

void TextConsole::Tab() {
  if (cursorColumn_ > kScreenColumns) LineEnd();
  const int blanks = kTabWidth - (cursorColumn_ - 1) % kTabWidth;
  // Continue the queued run when it is a tab's blanks already, so that tabs stream as one run.
  const char* source = kBlanks;
  const std::less_equal<const char*> notAfter;
  if (streamRunLength_ > 0 && notAfter(kBlanks, streamRun_) &&
      notAfter(streamRun_, kBlanks + kScreenColumns)) {
    const std::size_t used = static_cast<std::size_t>(streamRun_ - kBlanks) + streamRunLength_;
    if (used + static_cast<std::size_t>(blanks) <= kScreenColumns) source = kBlanks + used;
  }
  WriteRun(std::string_view(source, static_cast<std::size_t>(blanks)));
}

void TextConsole::BlankWindowRows() {
  for (int row = windowTop_; row <= windowBottom_; ++row) cells_.BlankRow(row, colour_);
}

void TextConsole::StreamOrdinary(const char* bytes, std::size_t length) {
  if (!streaming_ || listener_ == nullptr || length == 0) return;
  if (streamRunLength_ > 0 && streamRun_ + streamRunLength_ == bytes) {
    streamRunLength_ += length;
    return;
  }
  FlushStream();
  streamRun_ = bytes;
  streamRunLength_ = length;
}

void TextConsole::FlushStream() {
  if (streamRunLength_ == 0) return;
  listener_->StreamText(std::string_view(streamRun_, streamRunLength_));
  streamRun_ = nullptr;
  streamRunLength_ = 0;
}

}  // namespace korvelt
