/*
 * Checks, byte for byte, what TerminalScreen sends to a terminal while a TextConsole changes. The
 * fixture registers the screen as the console's listener, and Flush, Tick, ShowFinalScreen and
 * Close then make it write through a FakeLink. The fakes keep their data in LinkState and
 * ClockState, outside themselves, because the screen owns the fakes while the tests still have to
 * set room, size and time and read the output. Many tests call StartFrames first, so that only
 * what follows the first full drawing is compared.
 */
#include "display/terminal_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "display/display_operations.h"
#include "display/text_console.h"

namespace korvelt {
namespace {

// What the fake terminal received, and the size it reports.
struct LinkState {
  // One entry for each piece taken, so the number of entries also tells how many writes got
  // through.
  std::vector<std::string> writes;
  TerminalArea size{25, 80};
  bool resized = false;
  bool redraw = false;
  // Bytes the terminal takes before it stops taking any (Ctrl-S).
  std::size_t room = std::numeric_limits<std::size_t>::max();
  // A terminating signal has arrived: a wait for the terminal gives up.
  bool signalArrived = false;
  int discards = 0;
  std::string leaving;
};

class FakeLink final : public TerminalLink {
 public:
  explicit FakeLink(LinkState& state) : state_(state) {}
  // Takes a prefix and uses up room by its length. A call that takes nothing adds no entry, so an
  // empty writes means that no byte was taken.
  std::size_t WriteWhatFits(std::string_view bytes) override {
    const std::size_t taken = std::min(bytes.size(), state_.room);
    state_.room -= taken;
    if (taken > 0) state_.writes.emplace_back(bytes.substr(0, taken));
    return taken;
  }
  bool WriteUntilSignal(std::string_view bytes) override {
    // With room 4 and ten bytes, four are recorded here and six remain. Those six are dropped if a
    // signal has arrived, or else follow as a second entry.
    bytes.remove_prefix(WriteWhatFits(bytes));
    if (bytes.empty()) return true;
    if (state_.signalArrived) return false;
    // The user lets the terminal go on (Ctrl-Q).
    state_.room = std::numeric_limits<std::size_t>::max();
    WriteWhatFits(bytes);
    return true;
  }
  // Makes room again but leaves writes alone, so a sequence written after this call gets through
  // even if room was 0.
  void DiscardQueued() override {
    ++state_.discards;
    state_.room = std::numeric_limits<std::size_t>::max();
  }
  void SetLeavingSequence(std::string_view bytes) override { state_.leaving = bytes; }
  TerminalArea Size() override { return state_.size; }
  // Reading the flag also lowers it, so one resize is reported once.
  bool TakeResize() override { return std::exchange(state_.resized, false); }
  bool TakeRedraw() override { return std::exchange(state_.redraw, false); }

 private:
  LinkState& state_;
};

struct ClockState {
  std::uint64_t now = 1000;
  int reads = 0;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(ClockState& state) : state_(state) {}
  std::uint64_t NowMilliseconds() override {
    ++state_.reads;
    return state_.now;
  }

 private:
  ClockState& state_;
};

class TerminalScreenTest : public ::testing::Test {
 protected:
  TerminalScreenTest() { console.SetListener(&screen); }

  /// Everything written since the last call, in one string.
  std::string TakeOutput() {
    std::string all;
    for (const std::string& write : link.writes) all += write;
    link.writes.clear();
    return all;
  }
  void TickClockRead() {
    // This many calls bring Tick to a clock read, the only point at which it can find that a frame
    // is due.
    for (int i = 0; i < TerminalScreen::kTicksPerClockRead; ++i) screen.Tick();
  }
  /// The screen cleared and shown once, the output taken.
  void StartFrames() {
    // The clear ends plain streaming and the flush sends the full first drawing, which is then
    // thrown away.
    console.ClearTextWindow();
    screen.Flush();
    TakeOutput();
  }

  TextConsole console;
  DeferredDisplay display{console};
  LinkState link;
  ClockState clock;
  // Declared last so that it is destroyed first: its destructor writes the closing sequence
  // through FakeLink, which only refers to link.
  TerminalScreen screen{display, std::make_unique<FakeLink>(link),
                        std::make_unique<FakeClock>(clock)};
};

TEST_F(TerminalScreenTest, TextBeforeTheFirstClearGoesOutAsPlainLines) {
  console.WriteText("Usage: korvelt", true);
  console.WriteText("\x82t\xe9\x07", true);
  EXPECT_TRUE(link.writes.empty()) << "held back until a flush";

  screen.Flush();
  // Text bytes arrive as UTF-8: 0x82 becomes C3 A9 and 0xE9 becomes CE 98. The bell stays a single
  // byte.
  EXPECT_EQ(TakeOutput(), "Usage: korvelt\r\n\xc3\xa9t\xce\x98\a\r\n");
  screen.Close();
  EXPECT_EQ(TakeOutput(), "") << "no cursor or colour codes for a screen never cleared";
}

TEST_F(TerminalScreenTest, StreamedTextReachesTheTerminalOnClose) {
  console.WriteText("line", true);
  screen.Close();
  EXPECT_EQ(TakeOutput(), "line\r\n");
}

TEST_F(TerminalScreenTest, FirstClearHidesTheCursorAndDrawsTheWholeScreen) {
  console.WriteText("before", true);
  console.ClearTextWindow();
  console.WriteText("after", false);
  screen.Flush();

  // A fresh renderer has drawn nothing yet, so its output is the whole screen and not a set of
  // changes.
  TerminalRenderer expected;
  std::string full;
  expected.Render(console.cells(), full);
  EXPECT_EQ(TakeOutput(), "before\r\n\x1b[?25l" + full);
  ASSERT_NE(full.find("\x1b[1;1H\x1b[0;37;40mafter"), std::string::npos);
}

TEST_F(TerminalScreenTest, FlushDrawsTheChangesAtOnce) {
  StartFrames();
  ASSERT_TRUE(console.MoveCursor(3, 10));
  console.WriteText("abc", false);
  screen.Flush();
  // Only the three changed cells are sent. No colour code is needed, since the colour is the one
  // already in force.
  EXPECT_EQ(TakeOutput(), "\x1b[3;10Habc");
}

TEST_F(TerminalScreenTest, NothingIsWrittenWhenNothingChanged) {
  StartFrames();
  screen.Flush();
  for (int i = 0; i < 10; ++i) {
    clock.now += 100;
    TickClockRead();
  }
  screen.ShowFinalScreen();
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(TerminalScreenTest, TickReadsTheClockOnlyEveryFewHundredCalls) {
  StartFrames();
  const int readsBefore = clock.reads;
  // One call short of a clock read, so even text that changes with each call must not cause a
  // frame.
  for (int i = 0; i < TerminalScreen::kTicksPerClockRead - 1; ++i) {
    console.WriteText("x", true);
    screen.Tick();
  }
  EXPECT_EQ(clock.reads, readsBefore);
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(TerminalScreenTest, FramesAreLimitedToAbout30ASecond) {
  StartFrames();
  // One second of a fast conversion: a line and a clock read every millisecond.
  for (int ms = 0; ms < 1000; ++ms) {
    ++clock.now;
    console.WriteText("echoed line " + std::to_string(ms), true);
    TickClockRead();
  }
  // Each frame is one entry here because room is unlimited. The margin of one either way allows
  // for an interval that does not divide a second evenly.
  EXPECT_GE(link.writes.size(), 29u);
  EXPECT_LE(link.writes.size(), 31u);
}

TEST_F(TerminalScreenTest, TickDrawsOnceTheIntervalHasPassed) {
  StartFrames();
  console.WriteText("x", false);
  // One millisecond short of the interval nothing may go out; at exactly the interval the frame is
  // due.
  clock.now += TerminalScreen::kFrameIntervalMilliseconds - 1;
  TickClockRead();
  EXPECT_TRUE(link.writes.empty());
  clock.now += 1;
  TickClockRead();
  EXPECT_EQ(TakeOutput(), "\x1b[1;1Hx");
}

TEST_F(TerminalScreenTest, BellsGoOutWithTheNextFrameAsOne) {
  StartFrames();
  console.WriteText("\x07\x07\x07", false);
  screen.Flush();
  // A bell changes no cell, so the frame consists of the bell alone, and three of them sound as
  // one.
  EXPECT_EQ(TakeOutput(), "\a");
}

TEST_F(TerminalScreenTest, ResizeRedrawsTheWholeScreenInTheNewSize) {
  StartFrames();
  link.size = {24, 80};
  link.resized = true;
  screen.Flush();
  const std::string out = TakeOutput();
  // rfind with position 0 matches only at the start, so the output must begin with the colour
  // reset, the clear and the home position.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << out;
  EXPECT_NE(out.find("\x1b[24;1H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;1H"), std::string::npos);
}

TEST_F(TerminalScreenTest, TextAfterTheFinalScreenIsDrawnFromTheModel) {
  StartFrames();
  screen.ShowFinalScreen();
  console.SpanWholeScreen();
  console.ResumeStreaming();
  console.WriteText("Disk full", true);
  screen.Flush();
  // Although the console streams again, the text comes with a cursor position and without a line
  // end, as drawn cells do.
  EXPECT_EQ(TakeOutput(), "\x1b[1;1HDisk full");
}

TEST_F(TerminalScreenTest, CloseLeavesTheCursorBelowTheScreen) {
  // The cursor goes to the row after the last one shown, as with 20 giving 21. If that row would
  // lie beyond the terminal, as with 24 shown on 24 rows, it goes to the last row and a line end
  // scrolls the screen up.
  const struct {
    int terminalRows;
    int lastRowShown;  // 0: a blank screen
    const char* placement;
  } cases[] = {
      {25, 24, "\x1b[25;1H"},     {25, 0, "\x1b[1;1H"},       {25, 20, "\x1b[21;1H"},
      {25, 25, "\x1b[25;1H\r\n"}, {24, 24, "\x1b[24;1H\r\n"}, {24, 23, "\x1b[24;1H"},
      {40, 25, "\x1b[26;1H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placement);
    TextConsole console;
    DeferredDisplay display(console);
    LinkState link;
    link.size = {c.terminalRows, 80};
    ClockState clock;
    TerminalScreen screen(display, std::make_unique<FakeLink>(link),
                          std::make_unique<FakeClock>(clock));
    console.SetListener(&screen);
    console.ClearTextWindow();
    if (c.lastRowShown > 0) {
      console.SpanWholeScreen();
      // Writing in column 80 leaves the wrap pending, so even row 25 gets its letter without
      // scrolling.
      ASSERT_TRUE(console.MoveCursor(c.lastRowShown, 80));
      console.WriteText("z", false);
    }
    screen.Flush();
    link.writes.clear();

    screen.Close();
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0], std::string("\x1b[0m") + c.placement + "\x1b[?25h");
    screen.Close();
    EXPECT_EQ(link.writes.size(), 1u) << "a second close writes nothing";
  }
}

TEST_F(TerminalScreenTest, CloseDrawsWhatIsStillPending) {
  StartFrames();
  DrawFrame(console, "PA3XYZ", " @ NLD");
  screen.Close();
  const std::string out = TakeOutput();
  EXPECT_NE(out.find("\x1b[22;1H\x1b[0;97;40mCall: PA3XYZ"), std::string::npos) << out;
  // The closing sequence is 17 bytes long: 4 for the colour reset, 7 for the position and 6 for
  // showing the cursor.
  EXPECT_EQ(out.substr(out.size() - 17), "\x1b[0m\x1b[25;1H\x1b[?25h");
}

TEST_F(TerminalScreenTest, DestroyingTheScreenClosesIt) {
  TextConsole console;
  DeferredDisplay display(console);
  LinkState link;
  ClockState clock;
  {
    TerminalScreen screen(display, std::make_unique<FakeLink>(link),
                          std::make_unique<FakeClock>(clock));
    console.ClearTextWindow();
    screen.Flush();
  }
  ASSERT_FALSE(link.writes.empty());
  EXPECT_EQ(link.writes.back(), "\x1b[0m\x1b[1;1H\x1b[?25h");
}

TEST_F(TerminalScreenTest, TerminalThatTakesNoOutputHoldsUpNoFrameAndGetsTheChangesLater) {
  StartFrames();
  TerminalRenderer reference;
  std::string ignored;
  // Brings the reference to the state the screen's own renderer has after StartFrames, so that
  // both work out the same changes from here on.
  reference.Render(console.cells(), ignored);

  // The terminal takes ten bytes of the first frame, then nothing (Ctrl-S).
  link.room = 10;
  console.WriteText("first line", true);
  screen.Flush();
  std::string expected;
  reference.Render(console.cells(), expected);
  console.WriteText("second line", true);
  // While the rest of the first frame waits, neither Flush nor Tick may queue another one, or the
  // output after going on would hold more than two frames.
  for (int i = 0; i < 5; ++i) {
    clock.now += 100;
    screen.Flush();
    TickClockRead();
  }
  EXPECT_EQ(TakeOutput(), expected.substr(0, 10));

  // Going on (Ctrl-Q): the rest of that frame, then one frame of everything since.
  link.room = std::numeric_limits<std::size_t>::max();
  screen.Flush();
  // Render appends, so expected now holds the first frame followed by one frame with the second
  // line.
  reference.Render(console.cells(), expected);
  EXPECT_EQ(TakeOutput(), expected.substr(10));
}

TEST_F(TerminalScreenTest, AfterAStopTheWholeScreenIsDrawnWithTheCursorHidden) {
  StartFrames();
  // The link already holds what must be sent if the program is left suddenly: it goes to the
  // terminal's last row, so it has to change with the size.
  EXPECT_EQ(link.leaving, "\x1b[0m\x1b[25;1H\r\n\x1b[?25h");
  // Stopped with part of a frame not taken; that part means nothing after the stop.
  link.room = 4;
  console.WriteText("before the stop", true);
  screen.Flush();
  link.room = std::numeric_limits<std::size_t>::max();
  TakeOutput();

  link.redraw = true;
  screen.Flush();
  std::string full;
  TerminalRenderer().Render(console.cells(), full);
  // The bytes still waiting from the cut frame must not come before this drawing.
  EXPECT_EQ(TakeOutput(), "\x1b[?25l" + full);

  link.size = {24, 80};
  link.resized = true;
  screen.Flush();
  EXPECT_EQ(link.leaving, "\x1b[0m\x1b[24;1H\r\n\x1b[?25h");
  screen.Close();
  EXPECT_EQ(link.leaving, "") << "nothing to give back after the close";
}

TEST_F(TerminalScreenTest, CloseWaitsForASlowTerminalUnlessASignalEndsTheProgram) {
  for (const bool signalArrived : {false, true}) {
    SCOPED_TRACE(signalArrived ? "signal" : "no signal");
    TextConsole console;
    DeferredDisplay display(console);
    LinkState link;
    ClockState clock;
    TerminalScreen screen(display, std::make_unique<FakeLink>(link),
                          std::make_unique<FakeClock>(clock));
    console.SetListener(&screen);
    console.ClearTextWindow();
    screen.Flush();
    link.room = 0;
    console.WriteText("last line", true);
    // Hands over the whole last frame although room is 0. That is why the expected output of Close
    // below holds no trace of the text.
    screen.ShowFinalScreen();
    link.signalArrived = signalArrived;
    // Closed again, because waiting for the terminal opened it.
    link.room = 0;
    link.writes.clear();

    screen.Close();
    std::string all;
    for (const std::string& write : link.writes) all += write;
    if (signalArrived) {
      // The queue has to be discarded before the leaving sequence is written, since with room 0
      // nothing would get through.
      EXPECT_EQ(link.discards, 1);
      EXPECT_EQ(all, "\x1b[0m\x1b[25;1H\r\n\x1b[?25h");
    } else {
      EXPECT_EQ(link.discards, 0);
      EXPECT_EQ(all, "\x1b[0m\x1b[2;1H\x1b[?25h");
    }
  }
}

}  // namespace
}  // namespace korvelt
