#include "display/console_screen.h"

#include <algorithm>
#include <utility>

#include "display/cp437.h"

namespace korvelt {
namespace {

// Streamed text is held back up to this much, so that a long help text is a few writes.
constexpr std::size_t kStreamBufferLimit = 4096;

}  // namespace

ConsoleScreen::ConsoleScreen(DeferredDisplay& display, std::unique_ptr<CellConsole> output,
                             std::unique_ptr<Clock> clock)
    : display_(display),
      console_(display.model()),
      output_(std::move(output)),
      clock_(std::move(clock)) {}

ConsoleScreen::~ConsoleScreen() { Close(); }

void ConsoleScreen::StreamText(std::string_view bytes) {
  if (framing_ || closed_) return;
  for (const char byte : bytes) pending_ += Cp437Utf16(static_cast<std::uint8_t>(byte));
  if (pending_.size() >= kStreamBufferLimit) SendStreamed();
}

void ConsoleScreen::StreamLineEnd() {
  if (framing_ || closed_) return;
  pending_ += u"\r\n";
  if (pending_.size() >= kStreamBufferLimit) SendStreamed();
}

void ConsoleScreen::Bell() {
  if (closed_) return;
  if (framing_) {
    // Coalesced into the next frame: a bulletin full of 0x07 must not cost a write each.
    bellPending_ = true;
  } else {
    pending_ += u'\a';
  }
}

void ConsoleScreen::Tick() {
  if (--ticksUntilClockRead_ > 0) return;
  ticksUntilClockRead_ = kTicksPerClockRead;
  Update(false);
}

void ConsoleScreen::Flush() { Update(true); }

void ConsoleScreen::Close() {
  if (closed_) return;
  if (!framing_ && console_.streaming()) {
    SendStreamed();
    closed_ = true;
    return;
  }
  Update(true);
  const int lastRow = LastRowShowingSomething(console_.cells(), std::min(window_.rows, kScreenRows),
                                              std::min(window_.columns, kScreenColumns));
  output_->Restore(window_, lastRow + 1);
  closed_ = true;
}

void ConsoleScreen::Update(bool intervalOver) {
  if (closed_) return;
  if (!framing_) {
    if (console_.streaming()) {
      SendStreamed();
      return;
    }
    // What was streamed before the first clear goes out first.
    SendStreamed();
    framing_ = true;
    output_->HideCursor();
  }
  const std::uint64_t now = clock_->NowMilliseconds();
  if (!intervalOver && drawnOnce_ && now - lastDraw_ < kFrameIntervalMilliseconds) return;
  // The window is asked for only when a frame could be due: the question costs a round trip
  // to the console.
  const ConsoleWindow window = output_->Window();
  if (window != window_) {
    window_ = window;
    known_ = false;
  }
  if (known_ && !bellPending_ && !display_.pending() && console_.generation() == drawnGeneration_) {
    return;
  }
  Draw(now);
}

void ConsoleScreen::Draw(std::uint64_t now) {
  if (bellPending_) {
    output_->Write(u"\a");
    bellPending_ = false;
  }
  display_.Settle();
  const CellBuffer& cells = console_.cells();
  for (int row = 1; row <= kScreenRows; ++row) {
    const RowCells rowCells = cells.Row(row);
    ConsoleCell* out = &frame_[(row - 1) * kScreenColumns];
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell cell = rowCells[column];
      out[column] = {Cp437Utf16(cell.byte), cell.colour};
    }
  }
  int first = 1;
  int last = kScreenRows;
  if (known_) {
    const auto rowDiffers = [this](int row) {
      const auto at = (row - 1) * kScreenColumns;
      return !std::equal(frame_.begin() + at, frame_.begin() + at + kScreenColumns,
                         shown_.begin() + at);
    };
    while (first <= last && !rowDiffers(first)) ++first;
    while (last >= first && !rowDiffers(last)) --last;
  } else {
    // What the window showed before (the shell's lines, the screen at another place) goes.
    output_->Blank(window_);
  }
  if (first <= last) output_->Draw(window_, frame_.data(), kScreenColumns, first, last);
  shown_ = frame_;
  known_ = true;
  drawnGeneration_ = console_.generation();
  lastDraw_ = now;
  drawnOnce_ = true;
}

void ConsoleScreen::SendStreamed() {
  if (!pending_.empty()) output_->Write(pending_);
  pending_.clear();
}

}  // namespace korvelt
