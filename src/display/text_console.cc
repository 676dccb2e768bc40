// A text that fits the rest of its row and needs no byte-by-byte rule, nearly every echoed
// export line, is one piece put into the row: it holds no control byte, or only tabs, which
// are expanded first while the console does not stream. Any other text is split into pieces
// around each control byte and goes a row piece at a time. While the console streams, the ordinary
// bytes of a piece are queued as a view into the caller's text and handed on in one StreamText
// call, so nothing is copied or allocated.
#include "display/text_console.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>

#include "display/ordinary_text.h"

namespace korvelt {
namespace {

constexpr int kTabWidth = 8;

// What a tab streams. One row's worth, so the blanks of several tabs on a row form one run.
constexpr char kBlanks[kScreenColumns + 1] =
    "                                                                                ";

}  // namespace

TextConsole::TextConsole() = default;

void TextConsole::ClearTextWindow() {
  BlankWindowRows();
  cells_.BlankRow(kScreenRows, colour_);
  cursorRow_ = windowTop_;
  cursorColumn_ = 1;
  streaming_ = false;
  ++generation_;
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

int TextConsole::NextByteRow() const {
  if (cursorColumn_ > kScreenColumns && cursorRow_ < windowBottom_) return cursorRow_ + 1;
  return cursorRow_;
}

// Defined ahead of their callers, so that the line of the common case runs without a call of
// its own apart from the put.
inline void TextConsole::LineEnd() {
  assert(cursorRow_ >= windowTop_ && cursorRow_ <= windowBottom_);
  if (streaming_) StreamLineEnd();
  if (cursorRow_ == windowBottom_) {
    cells_.ScrollUp(windowTop_, windowBottom_, colour_);
  } else {
    ++cursorRow_;
  }
  cursorColumn_ = 1;
}

inline bool TextConsole::WriteFitting(std::string_view text) {
  if (!cells_.PutUnlessBelowBlank(cursorRow_, cursorColumn_, text, colour_)) {
    return WriteExpanded(text);
  }
  cursorColumn_ += static_cast<int>(text.size());
  // Nothing is queued between calls of WriteText, so the text goes on as it is.
  if (streaming_ && listener_ != nullptr && !text.empty()) listener_->StreamText(text);
  return true;
}

bool TextConsole::WriteExpanded(std::string_view text) {
  // While the console streams, the byte rules hand on a tab's blanks as a run of their own.
  if (streaming_) return false;
  char expanded[kExpandedRoom];
  const int length = ExpandTabs(text, cursorColumn_, expanded);
  if (length < 0) return false;
  cells_.Put(cursorRow_, cursorColumn_, expanded, static_cast<std::size_t>(length), colour_);
  cursorColumn_ += length;
  return true;
}

void TextConsole::WriteText(std::string_view text, bool endLine) {
  if (text.empty() && !endLine) return;
  // Nearly every echoed line: it fits the rest of the row and needs no rule but tab stops.
  const bool fits = text.size() <= static_cast<std::size_t>(ColumnsLeft());
  if (fits && WriteFitting(text)) {
    if (endLine) LineEnd();
    ++generation_;
    return;
  }
  // A text that fits a row never starts in the middle of one and breaks.
  if (text.size() > static_cast<std::size_t>(ColumnsLeft()) && cursorColumn_ != 1) LineEnd();
  WriteBytes(text);
  FlushStream();
  if (endLine) LineEnd();
  ++generation_;
}

void TextConsole::SpanWholeScreen() {
  windowTop_ = 1;
  windowBottom_ = kScreenRows;
}

void TextConsole::StreamLineEnd() {
  FlushStream();
  if (listener_ != nullptr) listener_->StreamLineEnd();
}

void TextConsole::WriteRun(std::string_view run) {
  while (!run.empty()) {
    if (cursorColumn_ > kScreenColumns) LineEnd();
    const std::size_t length = std::min(run.size(), static_cast<std::size_t>(ColumnsLeft()));
    cells_.Put(cursorRow_, cursorColumn_, run.data(), length, colour_);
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
