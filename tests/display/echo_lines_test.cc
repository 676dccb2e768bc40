// The echo of a run of lines at once must leave the console exactly as the lines echoed one by
// one: the cells with their colours, the cursor, and the bells.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/display_operations.h"
#include "display/text_console.h"

namespace korvelt {
namespace {

struct BellCounter : ConsoleListener {
  void StreamText(std::string_view) override {}
  void StreamLineEnd() override {}
  void Bell() override { ++bells; }
  int bells = 0;
};

std::string State(const TextConsole& console, const BellCounter& bells) {
  std::string state;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = console.cells().At(row, column);
      state.push_back(static_cast<char>(cell.byte));
      state.push_back(static_cast<char>(cell.colour));
    }
  }
  state += " cursor " + std::to_string(console.cursorRow()) + "," + std::to_string(console.cursorColumn());
  state += " bells " + std::to_string(bells.bells);
  return state;
}

TEST(EchoLinesTest, SameScreenAsLineByLine) {
  std::uint64_t seed = 99;
  auto next = [&seed](std::uint64_t below) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % below;
  };
  auto line = [&] {
    std::string text(next(10) == 0 ? 80 + next(30) : next(81), 'x');
    for (char& byte : text) {
      const auto pick = next(100);
      byte = pick < 3 ? '\t' : pick < 4 ? static_cast<char>(next(0x20)) : static_cast<char>(0x20 + next(0xE0));
      if (byte == '\r' || byte == '\n' || byte == '\0') byte = 'y';
    }
    return text;
  };
  for (int round = 0; round < 400; ++round) {
    TextConsole one, all;
    BellCounter oneBells, allBells;
    one.SetListener(&oneBells);
    all.SetListener(&allBells);
    // A frame, then the echo window with a cursor somewhere in it and old text on its rows.
    for (TextConsole* console : {&one, &all}) {
      DrawFrame(*console, "NOCALL", " @ NLD");
      ShowFileName(*console, "01");
      ShowBulletinNumber(*console, 1);
    }
    const int startRow = kEchoTop + static_cast<int>(next(kEchoBottom - kEchoTop + 1));
    std::vector<std::string> old;
    for (int i = 0; i < 20; ++i) old.push_back(line());
    for (TextConsole* console : {&one, &all}) {
      for (const auto& text : old) EchoLine(*console, text);
      // As when a second batch file's echo starts at the top: old text on every row below.
      for (int row = kEchoTop; row <= kEchoBottom; ++row) {
        ASSERT_TRUE(console->MoveCursor(row, 1));
        console->WriteText("old text of row " + std::to_string(row), false);
      }
      ASSERT_TRUE(RestoreEchoRow(*console, startRow));
    }
    // Mostly plain lines, so that long runs decide the window on their own.
    const bool plain = next(2) == 0;
    std::string run;
    const auto count = next(70);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string text = plain ? std::string(next(81), static_cast<char>('a' + next(26))) : line();
      run += text + "\r\n";
      EchoLine(one, text);
    }
    EchoLines(all, run);
    ASSERT_EQ(State(all, allBells), State(one, oneBells)) << "round " << round << ", " << count << " lines";
  }
}

}  // namespace
}  // namespace korvelt
