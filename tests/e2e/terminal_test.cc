// The program on a real terminal (tmux) of 80x25 and 24 rows: the screen it shows during a run
// and at its end, cell for cell and colour for colour, where the shell's prompt comes
// afterwards, and what a signal leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/temp_drive.h"
#include "support/tmux_terminal.h"

namespace korvelt {
namespace {

namespace fs = std::filesystem;
using testing::Bulletin;
using testing::Eventually;
using testing::ReadFile;
using testing::TmuxTerminal;
using testing::WriteFile;

constexpr int kGrey = 7;
constexpr int kBrightWhite = 15;
constexpr int kDefaultColour = -1;
const std::string kPrompt = "PROMPT$";

std::string Rule() {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  return rule;
}

std::string StatusRow(int bulletin) {
  std::string row = "Bulletinnr: " + std::to_string(bulletin) + " ";
  row.resize(68, ' ');
  return row + "IMPORT01.FBB";
}

const std::string kCallRow =
    "Call: NOCALL                                                          BBS: @ NLD";
const std::string kTitle =
    "  KORVELT - converts message exports (bulletins) into FBB forward-import files";

const std::string kTwoBulletins =
    Bulletin("First", {"body 1a", "body 1b"}) + Bulletin("Second", {"body 2"});
const std::string kTwoRecordsSoFar =
    "SB dignet  @ NLD < NOCALL\r\nFirst\r\nbody 1a\r\nbody 1b\r\n/EX\r\n"
    "SB dignet  @ NLD < NOCALL\r\nSecond\r\nbody 2\r\n";

/// The 25 rows of a run of three bulletins at its end, as tmux shows them (trailing blanks
/// dropped), the free space made "N".
std::vector<std::string> FinalScreen() {
  std::vector<std::string> rows = {
      "", "", StatusRow(3), Rule(), "C:\\", "IMPORT01.FBB", " N Bytes free"};
  rows.resize(20);
  rows.insert(rows.end(), {Rule(), kCallRow, "", kTitle, ""});
  return rows;
}

/// The screen while the program waits for the export after the first two bulletins.
std::vector<std::string> WaitingScreen() {
  std::vector<std::string> rows = {
      "",       "",        StatusRow(2), Rule(), "SB dignet  @ NLD < NOCALL",
      "First",  "body 1a", "body 1b",    "/EX",  "SB dignet  @ NLD < NOCALL",
      "Second", "body 2"};
  rows.resize(20);
  rows.insert(rows.end(), {Rule(), kCallRow, "", kTitle, ""});
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return testing::Normalised(text);
}

// One run of the program in a tmux pane. The pane's script records the program's process id
// and exit status, then prints a prompt, as a shell would, and stays open.
class TerminalRun {
 public:
  TerminalRun(int rows, int columns) : terminal_(rows, columns) {
    fs::create_directories(drive_ / "TEMP");
    fs::create_directories(drive_ / "run");
  }

  const testing::TempDrive& drive() const { return drive_; }
  TmuxTerminal& terminal() { return terminal_; }

  bool Start() {
    const std::string root = drive_.root().string();
    const std::string run = (drive_ / "run").string();
    WriteFile(drive_ / "run/script",
              "exec 2>'" + run +
                  "/stderr'\n"
                  "cd '" +
                  root +
                  "' || exit 1\n"
                  "KORVELT_DRIVE='" +
                  root + "' /bin/sh -c 'echo $$ >\"$0\"; exec \"$1\"' '" + run +
                  "/pid' '" KORVELT_BINARY
                  "'\n"
                  "echo $? >'" +
                  run + "/status.part' && mv '" + run + "/status.part' '" + run +
                  "/status'\n"
                  "printf '" +
                  kPrompt +
                  " '\n"
                  "exec sleep 600\n");
    return terminal_.Start(drive_ / "run/script");
  }
  /// The exit status, once the program ended; -1 when it did not within a minute.
  int Status() {
    const fs::path status = drive_ / "run/status";
    if (!Eventually([&] { return fs::exists(status); })) return -1;
    return std::stoi(ReadFile(status));
  }
  pid_t Pid() {
    const fs::path pid = drive_ / "run/pid";
    if (!Eventually([&] { return fs::exists(pid) && fs::file_size(pid) > 0; })) return -1;
    return std::stoi(ReadFile(pid));
  }
  std::string Errors() { return ReadFile(drive_ / "run/stderr"); }
  /// True once the terminal shows the rows (within a few seconds).
  bool Shows(const std::vector<std::string>& rows) {
    return Eventually([&] { return Joined(terminal_.Rows()) == Joined(rows); },
                      std::chrono::seconds(10));
  }

 private:
  testing::TempDrive drive_;
  TmuxTerminal terminal_;
};

/// Every cell of the row from column first to last is in the colour.
void ExpectColour(const std::vector<std::vector<int>>& colours, int row, int first, int last,
                  int colour) {
  ASSERT_GE(colours.size(), static_cast<std::size_t>(row));
  const std::vector<int>& cells = colours[row - 1];
  ASSERT_GE(cells.size(), static_cast<std::size_t>(last)) << "row " << row;
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(cells[column - 1], colour) << "row " << row << ", column " << column;
  }
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TerminalTest, RunOn80By25ShowsTheClosingScreenAndThePromptBelowIt) {
  TerminalRun run(25, 80);
  WriteFile(run.drive() / "TEMP/IMPORT", kTwoBulletins + Bulletin("Third", {"body 3"}));
  ASSERT_TRUE(run.Start());
  ASSERT_EQ(run.Status(), 0) << run.Errors();

  std::vector<std::string> expected = FinalScreen();
  expected.back() = kPrompt;
  EXPECT_EQ(Joined(run.terminal().Rows()), Joined(expected));
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "1") << "the cursor is shown again";
  EXPECT_EQ(run.terminal().Query("cursor_y"), "24");
  EXPECT_EQ(run.Errors(), testing::kNoCallWarning);

  const auto colours = testing::ScreenColours(run.terminal().RowsWithColours());
  ExpectColour(colours, 3, 1, 14, kBrightWhite);
  ExpectColour(colours, 3, 15, 68, kGrey);
  ExpectColour(colours, 3, 69, 80, kBrightWhite);
  ExpectColour(colours, 4, 1, 80, kGrey);
  ExpectColour(colours, 5, 1, 3, kGrey);
  ExpectColour(colours, 6, 1, 12, kGrey);
  ExpectColour(colours, 21, 1, 80, kGrey);
  ExpectColour(colours, 22, 1, 12, kBrightWhite);
  ExpectColour(colours, 22, 71, 80, kBrightWhite);
  ExpectColour(colours, 24, 3, 78, kBrightWhite);
  ExpectColour(colours, 25, 1, 7, kDefaultColour);
}

TEST_F(TerminalTest, RunOn24RowsShowsRows1To24AndScrollsForThePrompt) {
  TerminalRun run(24, 80);
  WriteFile(run.drive() / "TEMP/IMPORT", kTwoBulletins + Bulletin("Third", {"body 3"}));
  ASSERT_TRUE(run.Start());
  ASSERT_EQ(run.Status(), 0) << run.Errors();

  std::vector<std::string> expected = FinalScreen();
  expected.erase(expected.begin());
  expected.back() = kPrompt;
  EXPECT_EQ(Joined(run.terminal().Rows()), Joined(expected));
  EXPECT_EQ(run.Errors(), testing::kNoCallWarning);
}

TEST_F(TerminalTest, ScreenIsUpToDateWhileWaitingAndRestoredAfterASignal) {
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    TerminalRun run(25, 80);
    const fs::path fifo = run.drive() / "TEMP/IMPORT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(run.Start());
    int writer = -1;
    ASSERT_TRUE(Eventually([&] {
      writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return writer >= 0;
    })) << "the program never opened the export";
    fcntl(writer, F_SETFL, 0);
    ASSERT_EQ(write(writer, kTwoBulletins.data(), kTwoBulletins.size()),
              static_cast<ssize_t>(kTwoBulletins.size()));

    // The program converted what came and waits for more: the screen shows all of it.
    EXPECT_TRUE(run.Shows(WaitingScreen())) << Joined(run.terminal().Rows());
    EXPECT_EQ(run.terminal().Query("cursor_flag"), "0") << "the cursor is hidden during a run";

    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    kill(pid, signalNumber);
    EXPECT_EQ(run.Status(), 128 + signalNumber) << "the shell saw the program end by the signal";
    close(writer);

    EXPECT_EQ(ReadFile(run.drive() / "TEMP/IMPORT01.FBB"), kTwoRecordsSoFar);
    std::vector<std::string> expected = WaitingScreen();
    expected.back() = kPrompt;
    EXPECT_EQ(Joined(run.terminal().Rows()), Joined(expected));
    EXPECT_EQ(run.terminal().Query("cursor_flag"), "1");
    // Standard error holds only what the pane's shell says of the signal ("Terminated").
  }
}

TEST_F(TerminalTest, TooSmallTerminalGetsThePlainOutputAndSaysWhy) {
  TerminalRun run(20, 70);
  WriteFile(run.drive() / "TEMP/IMPORT", kTwoBulletins);
  ASSERT_TRUE(run.Start());
  ASSERT_EQ(run.Status(), 0);
  EXPECT_EQ(run.Errors(),
            "korvelt: terminal is 70x20, needs at least 80x24; writing plain output\n" +
                testing::kNoCallWarning);
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "1");
  const std::vector<std::string> rows = run.terminal().Rows();
  EXPECT_EQ(rows.back(), kPrompt);
}

}  // namespace
}  // namespace korvelt
