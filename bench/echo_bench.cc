// Times the echo of export lines through the run's display into the console model, the
// per-line cost of a run on a terminal: a console set up as a run leaves it (frame, file name,
// bulletin number) takes N lines through EchoLine; a second figure adds a status update every
// bulletin of 40 lines, as the run makes them; a third times the status updates alone, as a run
// to a file makes them. What the display keeps back is applied at the end, as a look would.
// The lines are a seeded mix like an export's bodies, so the work is the same from run to run,
// and the screen's checksum shows that the cells came out the same.
//
//   korvelt_echo_bench [lines [rounds]]     (defaults 20000000 and 5)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "display/deferred_display.h"
#include "display/display_operations.h"
#include "display/text_console.h"
#include "prng.h"

namespace korvelt {
namespace {

constexpr std::size_t kPoolLines = 1 << 16;  // larger than L1, smaller than L2
constexpr int kLinesPerBulletin = 40;

// Body lines: a tenth empty, the rest 1-79 bytes of text; about 5% hold a TAB, a fifth some
// code-page-437 letters or box bytes, and one in 300 is longer than a row.
std::string MakeLine(Prng& random) {
  const std::uint32_t shape = random.Below(1000);
  std::size_t length;
  if (shape < 100) {
    length = 0;
  } else if (shape < 997) {
    length = 1 + random.Below(79);
  } else {
    length = 81 + random.Below(120);
  }
  std::string line(length, ' ');
  const bool accented = random.Below(5) == 0;
  for (char& byte : line) {
    const std::uint32_t pick = random.Below(100);
    if (pick < 16) {
      byte = ' ';
    } else if (accented && pick < 20) {
      byte = static_cast<char>(0x80 + random.Below(0x80));
    } else {
      byte = static_cast<char>(0x21 + random.Below(0x5E));
    }
  }
  if (length > 0 && random.Below(20) == 0) {
    line[random.Below(static_cast<std::uint32_t>(length))] = '\t';
  }
  return line;
}

void StatusUpdate(TextConsole& console, std::uint64_t bulletinNumber) {
  const int row = SaveEchoRow(console);
  ShowFileName(console, "01");
  ShowBulletinNumber(console, bulletinNumber);
  (void)RestoreEchoRow(console, row);
}

// A checksum of the cells and the cursor: it keeps the echo from being optimised away, and it
// must not change when the echo gets faster.
std::uint64_t ScreenSum(const TextConsole& console) {
  std::uint64_t sum =
      static_cast<std::uint64_t>(console.cursorRow() * 100 + console.cursorColumn());
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = console.cells().At(row, column);
      sum = sum * 31 + cell.byte * 257u + cell.colour;
    }
  }
  return sum;
}

int Main(int argc, char** argv) {
  const std::uint64_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20'000'000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (lines == 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: korvelt_echo_bench [lines [rounds]]\n");
    return 2;
  }

  Prng random(1);
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t i = 0; i < kPoolLines; ++i) {
    const std::string line = MakeLine(random);
    spans.emplace_back(text.size(), line.size());
    text += line;
  }
  std::vector<std::string_view> pool;
  for (const auto& [start, length] : spans) pool.emplace_back(text.data() + start, length);

  // Echoes the lines into a console set up as a run leaves it, with a status update after every
  // linesPerBulletin lines (none for 0). Gives ns per line and the screen's checksum.
  const auto timeEcho = [&](int linesPerBulletin, std::uint64_t& sum) {
    TextConsole console;
    DeferredDisplay display(console);
    DrawFrame(console, "NOCALL", " @ NLD");
    StatusUpdate(console, 1);
    std::uint64_t bulletin = 1;
    int inBulletin = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < lines; ++i) {
      display.EchoLine(pool[i & (kPoolLines - 1)]);
      if (++inBulletin == linesPerBulletin) {
        inBulletin = 0;
        (void)display.UpdateStatus(++bulletin);
      }
    }
    display.Settle();
    const auto stop = std::chrono::steady_clock::now();
    sum = ScreenSum(console);  // the same every round
    return std::chrono::duration<double, std::nano>(stop - start).count() /
           static_cast<double>(lines);
  };
  const auto report = [&](const char* what, int linesPerBulletin) {
    std::vector<double> perLine;
    std::uint64_t sum = 0;
    for (int round = 0; round < rounds; ++round) perLine.push_back(timeEcho(linesPerBulletin, sum));
    std::sort(perLine.begin(), perLine.end());
    std::printf(
        "%-28s %llu lines x %d rounds: median %.2f ns per line, best %.2f, worst %.2f"
        " (screen %016llx)\n",
        what, static_cast<unsigned long long>(lines), rounds, perLine[perLine.size() / 2],
        perLine.front(), perLine.back(), static_cast<unsigned long long>(sum));
  };
  report("echo:", 0);
  report("echo and status updates:", kLinesPerBulletin);

  // The bulletin numbers alone, as a single-file run to a file makes them: nothing is echoed
  // and the file name is shown once.
  std::vector<double> perUpdate;
  std::uint64_t sum = 0;
  for (int round = 0; round < rounds; ++round) {
    TextConsole console;
    DeferredDisplay display(console);
    DrawFrame(console, "NOCALL", " @ NLD");
    const auto start = std::chrono::steady_clock::now();
    StatusUpdate(console, 1);
    for (std::uint64_t bulletin = 2; bulletin <= lines; ++bulletin) {
      (void)display.UpdateStatus(bulletin);
    }
    display.Settle();
    const auto stop = std::chrono::steady_clock::now();
    sum = ScreenSum(console);
    perUpdate.push_back(std::chrono::duration<double, std::nano>(stop - start).count() /
                        static_cast<double>(lines));
  }
  std::sort(perUpdate.begin(), perUpdate.end());
  std::printf("%-28s %llu updates x %d rounds: median %.2f ns per update (screen %016llx)\n",
              "bulletin numbers alone:", static_cast<unsigned long long>(lines), rounds,
              perUpdate[perUpdate.size() / 2], static_cast<unsigned long long>(sum));
  return 0;
}

}  // namespace
}  // namespace korvelt

int main(int argc, char** argv) { return korvelt::Main(argc, argv); }
