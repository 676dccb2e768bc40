// The run's display may keep echoed lines and status updates back and write only what can
// still be seen. Whatever it keeps back, the console must end exactly as when everything is
// written at once: the cells with their colours, the cursor, and the bells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/deferred_display.h"
#include "display/display_operations.h"
#include "display/text_console.h"
#include "support/console_state.h"

namespace korvelt {
namespace {

struct BellCounter : ConsoleListener {
  void StreamText(std::string_view) override {}
  void StreamLineEnd() override {}
  void Bell() override { ++bells; }
  int bells = 0;
};

std::string State(const TextConsole& console, const BellCounter& bells) {
  return testing::ConsoleState(console) + " row " + std::to_string(console.NextByteRow()) +
         " bells " + std::to_string(bells.bells);
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : seed_(seed) {}
  std::uint64_t Below(std::uint64_t bound) {
    seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
    return (seed_ >> 33) % bound;
  }

  /// A line of an export: mostly text, some tabs, now and then a control byte or a line longer
  /// than a row. No CR, LF or NUL (they end or leave a line); a run of lines also has no byte
  /// that rings or moves the cursor up.
  std::string Line(bool inRun) {
    std::string text(Below(10) == 0 ? 80 + Below(30) : Below(81), 'x');
    for (char& byte : text) {
      const auto pick = Below(100);
      byte = pick < 3   ? '\t'
             : pick < 4 ? static_cast<char>(Below(0x20))
                        : static_cast<char>(0x20 + Below(0xE0));
      if (byte == '\r' || byte == '\n' || byte == '\0') byte = 'y';
      if (inRun && (byte == 0x07 || byte == 0x0B || byte == 0x0C || byte == 0x1D || byte == 0x1E)) {
        byte = 'z';
      }
    }
    return text;
  }
  std::string PlainLine() {
    const auto length = Below(81);  // drawn before the letter, whatever the compiler's order
    return std::string(length, static_cast<char>('a' + Below(26)));
  }

 private:
  std::uint64_t seed_;
};

// Two consoles with the frame and the status row of a run: one written at once, line by line,
// the other through the run's display, which may keep lines back.
struct Consoles {
  Consoles() {
    at.SetListener(&atBells);
    echo.SetListener(&echoBells);
    for (TextConsole* console : {&at, &echo}) {
      DrawFrame(*console, "NOCALL", " @ NLD");
      ShowFileName(*console, "01");
      ShowBulletinNumber(*console, 1);
    }
  }
  std::string AtState() const { return State(at, atBells); }
  std::string EchoState() {
    display.Settle();
    return State(echo, echoBells);
  }

  TextConsole at, echo;
  DeferredDisplay display{echo};
  BellCounter atBells, echoBells;
};

TEST(EchoLinesTest, SameScreenAsLineByLine) {
  Random random(99);
  for (int round = 0; round < 400; ++round) {
    Consoles consoles;
    const int startRow = kEchoTop + static_cast<int>(random.Below(kEchoBottom - kEchoTop + 1));
    std::vector<std::string> old;
    for (int i = 0; i < 20; ++i) old.push_back(random.Line(false));
    for (TextConsole* console : {&consoles.at, &consoles.display.console()}) {
      for (const auto& text : old) console->WriteText(text, kLineEnd);
      // As when a second batch file's echo starts at the top: old text on every row below.
      for (int row = kEchoTop; row <= kEchoBottom; ++row) {
        ASSERT_TRUE(console->MoveCursor(row, 1));
        console->WriteText("old text of row " + std::to_string(row), kNoLineEnd);
      }
      ASSERT_TRUE(RestoreEchoRow(*console, startRow));
    }
    // Mostly plain lines, so that long runs decide the window on their own.
    const bool plain = random.Below(2) == 0;
    std::string run;
    const auto count = random.Below(70);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string text = plain ? random.PlainLine() : random.Line(true);
      run += text + "\r\n";
      consoles.at.WriteText(text, kLineEnd);
    }
    consoles.display.EchoLines(run, count);
    ASSERT_EQ(consoles.EchoState(), consoles.AtState()) << "round " << round << ", " << count << " lines";
  }
}

// More than the backlog holds: single lines past its count of pieces, long runs among them (the
// last longer than its bytes), and single lines again, with the screen looked at only between
// the steps.
TEST(EchoLinesTest, MoreThanTheBacklogHoldsGivesTheSameScreen) {
  Random random(5);
  struct Step {
    int runs;           // 0: single lines
    std::size_t lines;  // per run, or single lines
  };
  const Step steps[] = {{0, 3000}, {5, 700}, {0, 3}, {1, 4000}, {2, 30}, {1, 9000}};
  Consoles consoles;
  for (const Step& step : steps) {
    for (int run = 0; run < std::max(step.runs, 1); ++run) {
      std::string lines;
      for (std::size_t i = 0; i < step.lines; ++i) {
        const std::string text = random.Below(3) == 0 ? random.Line(true) : random.PlainLine();
        consoles.at.WriteText(text, kLineEnd);
        if (step.runs == 0) {
          consoles.display.EchoLine(text);
        } else {
          lines += text + "\r\n";
        }
      }
      consoles.display.EchoLines(lines, step.runs == 0 ? 0 : step.lines);
    }
    ASSERT_EQ(consoles.EchoState(), consoles.AtState()) << step.runs << " runs of " << step.lines;
  }
}

// A colour change, or a status update that finds the whole screen as the window (its row is
// then one the lines may reach), comes between the lines kept back before it and those echoed
// after it.
TEST(EchoLinesTest, ColourChangesAndStatusUpdatesInTheWindowComeBetweenTheLines) {
  Consoles consoles;
  const auto echo = [&](const std::string& line) {
    consoles.at.WriteText(line, kLineEnd);
    consoles.display.EchoLine(line);
  };
  consoles.at.SetTextWindow(kFullTop, kFullBottom);
  consoles.display.console().SetTextWindow(kFullTop, kFullBottom);
  for (int i = 0; i < 3; ++i) echo("line " + std::to_string(i));
  EXPECT_EQ(consoles.display.UpdateStatus(42), UpdateStatus(consoles.at, 42));
  echo("third");
  consoles.at.SetColour(kHighlightForeground);
  consoles.display.console().SetColour(kHighlightForeground);
  echo("bright");
  EXPECT_EQ(consoles.EchoState(), consoles.AtState());
}

// What a frame finds: something waits once a line or a status update has been kept back, and
// settling makes it, so every frame shows the last number.
TEST(EchoLinesTest, WhatWaitsIsMadeWhenSettled) {
  Consoles consoles;
  consoles.display.console().SetColour(kNormalForeground);
  EXPECT_FALSE(consoles.display.pending());
  for (std::uint64_t number = 7; number <= 9; ++number) {
    EXPECT_TRUE(consoles.display.UpdateStatus(number));
    EXPECT_TRUE(consoles.display.pending());
    consoles.display.Settle();
    EXPECT_FALSE(consoles.display.pending());
    EXPECT_EQ(consoles.echo.cells().At(kStatusRow, 13).byte, '0' + number);
  }
  consoles.display.EchoLine("kept");
  EXPECT_TRUE(consoles.display.pending());
  EXPECT_EQ(consoles.echo.cells().At(kEchoTop, 1).byte, ' ');
  consoles.display.Settle();
  EXPECT_EQ(consoles.echo.cells().At(kEchoTop, 1).byte, 'k');
}

// The run's own order: the status row before each bulletin, single lines and runs of lines,
// sometimes a line that rings or moves the cursor up. The echo looks at nothing in between;
// the other console is written at once, and both are compared now and then.
TEST(EchoLinesTest, KeptBackAcrossStatusUpdatesAndStillTheSameScreen) {
  Random random(7);
  for (int round = 0; round < 60; ++round) {
    Consoles consoles;
    TextConsole& eager = consoles.at;
    DeferredDisplay& lazy = consoles.display;
    const bool batch = random.Below(2) == 0;
    const bool longRuns = random.Below(2) == 0;
    for (std::uint64_t bulletin = 1; bulletin <= 60; ++bulletin) {
      // The status row is held back too. Now and then a number with fewer digits, which must
      // not lose the old one's tail, and in batch mode a new file's name on the same row.
      const std::uint64_t shown = random.Below(8) == 0 ? random.Below(1000000) : bulletin;
      const bool newFile = !batch || random.Below(8) == 0;
      // The lazy display updates as the run does, by UpdateStatus where no file name comes
      // first; the eager console by the steps it stands for.
      for (const bool isLazy : {false, true}) {
        if (isLazy && !newFile) {
          (void)lazy.UpdateStatus(shown);
          continue;
        }
        TextConsole& console = isLazy ? lazy.console() : eager;
        const int row = SaveEchoRow(console);
        if (newFile) ShowFileName(console, batch ? std::to_string(bulletin) : "01");
        ShowBulletinNumber(console, shown);
        (void)RestoreEchoRow(console, row);
      }
      // Now and then a bulletin that echoes nothing, as where no line is echoed at all.
      const auto pieces = random.Below(8) == 0 ? 0 : 1 + random.Below(6);
      for (std::uint64_t piece = 0; piece < pieces; ++piece) {
        if (random.Below(3) == 0) {
          const std::string line = random.Line(false);
          eager.WriteText(line, kLineEnd);
          lazy.EchoLine(line);
          continue;
        }
        std::string run;
        const auto count = random.Below(longRuns ? 60 : 8);
        for (std::uint64_t i = 0; i < count; ++i) {
          std::string text = random.Below(4) == 0 ? random.Line(true) : random.PlainLine();
          eager.WriteText(text, kLineEnd);
          run += text + "\r\n";
        }
        lazy.EchoLines(run, count);
      }
      if (random.Below(10) == 0) {
        ASSERT_EQ(consoles.EchoState(), consoles.AtState()) << "round " << round << ", bulletin " << bulletin;
      }
    }
    ASSERT_EQ(consoles.EchoState(), consoles.AtState()) << "round " << round;
  }
}

}  // namespace
}  // namespace korvelt
