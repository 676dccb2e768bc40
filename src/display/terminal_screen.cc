#include "display/terminal_screen.h"

#include <utility>


namespace korvelt {
namespace {

// Streamed text is held back up to this much, so that a long help text is a few writes.
constexpr std::size_t kStreamBufferLimit = 4096;

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kResetColours = "\x1b[0m";

}  // namespace

TerminalScreen::TerminalScreen(DeferredDisplay& display, std::unique_ptr<TerminalLink> link,
                               std::unique_ptr<Clock> clock, const GlyphTable& glyphs)
    : display_(display),
      console_(display.model()),
      link_(std::move(link)),
      clock_(std::move(clock)),
      glyphs_(glyphs),
      renderer_(TerminalArea{}, glyphs_) {}

TerminalScreen::~TerminalScreen() { Close(); }

void TerminalScreen::StreamText(std::string_view bytes) {
  if (framing_ || closed_) return;
  glyphs_.Append(pending_, bytes);
  if (pending_.size() >= kStreamBufferLimit) SendStreamed();
}

void TerminalScreen::StreamLineEnd() {
  if (framing_ || closed_) return;
  pending_ += "\r\n";
  if (pending_.size() >= kStreamBufferLimit) SendStreamed();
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

void TerminalScreen::ShowFinalScreen() {
  Update(true);
  // What follows (messages on standard error) must come below this picture, not inside it.
  if (framing_ && !closed_ && !abandoned_) SendWaiting();
}

void TerminalScreen::Close() {
  if (closed_) return;
  if (!framing_ && console_.streaming()) {
    SendStreamed();
    closed_ = true;
    return;
  }
  // The closing frame waits for a terminal that is slow to take it; a terminating signal
  // cuts that short.
  if (!abandoned_ && SendWaiting()) {
    Update(true);
    pending_ += kResetColours;
    PlaceCursorBelowScreen();
    pending_ += kShowCursor;
    SendWaiting();
  }
  if (abandoned_) {
    // The terminal takes nothing and the program must end: what it has queued goes, so that
    // at least its colours and the cursor come back when it resumes.
    link_->DiscardQueued();
    link_->WriteWhatFits(LeavingSequence());
  }
  link_->SetLeavingSequence({});
  closed_ = true;
}

void TerminalScreen::Update(bool intervalOver) {
  if (closed_ || abandoned_) return;
  if (!framing_) {
    if (console_.streaming()) {
      SendStreamed();
      return;
    }
    StartFrames();
  }
  if (link_->TakeRedraw()) {
    // Back from a stop: the shell has written over the screen, and what the terminal had
    // not taken of the last frame means nothing now.
    pending_.assign(kHideCursor);
    renderer_.Invalidate();
  }
  if (link_->TakeResize()) {
    area_ = link_->Size();
    renderer_.Resize(area_);
    link_->SetLeavingSequence(LeavingSequence());
  }
  // A terminal that has not taken the last frame yet gets no new one; the changes are drawn
  // once it has.
  if (!SendWhatFits()) return;
  if (renderer_.known() && !bellPending_ && !display_.pending() &&
      console_.generation() == drawnGeneration_) {
    return;
  }
  const std::uint64_t now = clock_->NowMilliseconds();
  if (!intervalOver && drawnOnce_ && now - lastDraw_ < kFrameIntervalMilliseconds) return;
  Draw(now);
}

void TerminalScreen::StartFrames() {
  framing_ = true;
  pending_ += kHideCursor;
  // A resize before the first frame is covered by asking for the size now.
  link_->TakeResize();
  link_->TakeRedraw();
  area_ = link_->Size();
  renderer_.Resize(area_);
  link_->SetLeavingSequence(LeavingSequence());
}

void TerminalScreen::Draw(std::uint64_t now) {
  if (bellPending_) {
    pending_ += '\a';
    bellPending_ = false;
  }
  display_.Settle();
  renderer_.Render(console_.cells(), pending_);
  drawnGeneration_ = console_.generation();
  lastDraw_ = now;
  drawnOnce_ = true;
  SendWhatFits();
}

std::string TerminalScreen::LeavingSequence() const {
  // Below the whole screen, whatever it shows: the shell's lines come after it.
  return std::string(kResetColours) + "\x1b[" + std::to_string(renderer_.shownRows()) +
         ";1H\r\n" + std::string(kShowCursor);
}

void TerminalScreen::PlaceCursorBelowScreen() {
  const int lastRow =
      LastRowShowingSomething(console_.cells(), renderer_.shownRows(), renderer_.shownColumns());
  if (lastRow < area_.rows) {
    pending_ += "\x1b[" + std::to_string(lastRow + 1) + ";1H";
    return;
  }
  // The screen reaches the terminal's last row: a line end scrolls it up to make room.
  if (lastRow > 0) pending_ += "\x1b[" + std::to_string(lastRow) + ";1H";
  pending_ += "\r\n";
}

bool TerminalScreen::SendWhatFits() {
  if (!pending_.empty()) pending_.erase(0, link_->WriteWhatFits(pending_));
  return pending_.empty();
}

bool TerminalScreen::SendWaiting() {
  if (!pending_.empty() && !link_->WriteUntilSignal(pending_)) abandoned_ = true;
  pending_.clear();
  return !abandoned_;
}

void TerminalScreen::SendStreamed() {
  // Text is never dropped for a slow terminal, only when the program is ending by a signal.
  if (!pending_.empty()) link_->WriteUntilSignal(pending_);
  pending_.clear();
}

}  // namespace korvelt
