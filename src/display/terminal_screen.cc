#include "display/terminal_screen.h"

#include <utility>

#include "display/cp437.h"

namespace korvelt {
namespace {

// Streamed text is held back up to this much, so that a long help text is a few writes.
constexpr std::size_t kStreamBufferLimit = 4096;

bool ShowsSomething(const Cell& cell) {
  return (cell.byte != ' ' && cell.byte != 0x00) || (cell.colour >> 4) != 0;
}

}  // namespace

TerminalScreen::TerminalScreen(const TextConsole& console, std::unique_ptr<TerminalLink> link,
                               std::unique_ptr<Clock> clock)
    : console_(console), link_(std::move(link)), clock_(std::move(clock)) {}

TerminalScreen::~TerminalScreen() { Close(); }

void TerminalScreen::StreamText(std::string_view bytes) {
  if (framing_ || closed_) return;
  AppendCp437AsUtf8(pending_, bytes);
  if (pending_.size() >= kStreamBufferLimit) SendPending();
}

void TerminalScreen::StreamLineEnd() {
  if (framing_ || closed_) return;
  pending_ += "\r\n";
  if (pending_.size() >= kStreamBufferLimit) SendPending();
}

void TerminalScreen::Bell() {
  if (closed_) return;
  if (framing_) {
    // Coalesced into the next frame: a bulletin full of 0x07 must not cost a write each.
    bellPending_ = true;
  } else {
    pending_ += '\a';
  }
}

void TerminalScreen::Tick() {
  if (--ticksUntilClockRead_ > 0) return;
  ticksUntilClockRead_ = kTicksPerClockRead;
  Update(false);
}

void TerminalScreen::Flush() { Update(true); }

void TerminalScreen::Close() {
  if (closed_) return;
  Update(true);
  if (framing_) {
    pending_ += "\x1b[0m";
    PlaceCursorBelowScreen();
    pending_ += "\x1b[?25h";
    SendPending();
  }
  closed_ = true;
}

void TerminalScreen::Update(bool intervalOver) {
  if (closed_) return;
  if (!framing_) {
    if (console_.streaming()) {
      SendPending();
      return;
    }
    StartFrames();
  }
  if (link_->TakeResize()) {
    area_ = link_->Size();
    renderer_.Resize(area_);
  }
  if (renderer_.known() && !bellPending_ && console_.generation() == drawnGeneration_) return;
  const std::uint64_t now = clock_->NowMilliseconds();
  if (!intervalOver && drawnOnce_ && now - lastDraw_ < kFrameIntervalMilliseconds) return;
  Draw(now);
}

void TerminalScreen::StartFrames() {
  framing_ = true;
  pending_ += "\x1b[?25l";
  // A resize before the first frame is covered by asking for the size now.
  link_->TakeResize();
  area_ = link_->Size();
  renderer_.Resize(area_);
}

void TerminalScreen::Draw(std::uint64_t now) {
  if (bellPending_) {
    pending_ += '\a';
    bellPending_ = false;
  }
  renderer_.Render(console_.cells(), pending_);
  drawnGeneration_ = console_.generation();
  lastDraw_ = now;
  drawnOnce_ = true;
  SendPending();
}

void TerminalScreen::PlaceCursorBelowScreen() {
  int lastRow = 0;
  for (int row = 1; row <= renderer_.shownRows(); ++row) {
    const auto cells = console_.cells().Row(row);
    for (int column = 1; column <= renderer_.shownColumns(); ++column) {
      if (ShowsSomething(cells[column - 1])) {
        lastRow = row;
        break;
      }
    }
  }
  if (lastRow < area_.rows) {
    pending_ += "\x1b[" + std::to_string(lastRow + 1) + ";1H";
    return;
  }
  // The screen reaches the terminal's last row: a line end scrolls it up to make room.
  if (lastRow > 0) pending_ += "\x1b[" + std::to_string(lastRow) + ";1H";
  pending_ += "\r\n";
}

void TerminalScreen::SendPending() {
  if (pending_.empty()) return;
  link_->Write(pending_);
  pending_.clear();
}

}  // namespace korvelt
