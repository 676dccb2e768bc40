/*
 * Gathers streamed text and the final screen in one buffer, pending_, so that they reach the
 * writer in the order they came; Flush empties it on request, at a size limit and after the final
 * screen.
 */
#include "display/plain_screen.h"

#include "display/cp437.h"

namespace korvelt {
namespace {

// Streamed text is small (help text, an error report); this only bounds an odd large one.
constexpr std::size_t kFlushThreshold = 64 * 1024;

bool IsBlankCell(const Cell& cell) { return cell.byte == ' ' || cell.byte == 0x00; }

}  // namespace

std::string RenderPlainScreen(const CellBuffer& cells) {
  std::string out;
  out.reserve(kScreenRows * (kScreenColumns + 1));
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto cell = cells.Row(row);
    // A row of nothing but blanks ends at length 0 and still gives its "\n", so the line count
    // stays 25.
    int length = kScreenColumns;
    while (length > 0 && IsBlankCell(cell[length - 1])) --length;
    for (int column = 0; column < length; ++column) out.append(Cp437Glyph(cell[column].byte));
    out.push_back('\n');
  }
  return out;
}

void PlainScreen::StreamText(std::string_view bytes) {
  AppendCp437AsUtf8(pending_, bytes);
  FlushWhenLarge();
}

void PlainScreen::StreamLineEnd() {
  pending_.push_back('\n');
  FlushWhenLarge();
}

void PlainScreen::Flush() {
  if (!failed_ && !pending_.empty()) {
    writeError_ = write_(pending_);
    failed_ = writeError_ != 0;
  }
  // Cleared after a failure too: later text is dropped instead of piling up, and writeError_ keeps
  // the first errno.
  pending_.clear();
}

void PlainScreen::ShowFinalScreen() {
  display_.Settle();
  pending_.append(RenderPlainScreen(display_.model().cells()));
  Flush();
}

void PlainScreen::FlushWhenLarge() {
  if (pending_.size() >= kFlushThreshold) Flush();
}

}  // namespace korvelt
