// The program on a real terminal (tmux) of 80x25 and 24 rows: the screen it shows during a run
// and at its end, cell for cell and colour for colour, where the shell's prompt comes
// afterwards, and what a signal leaves behind.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/character_sets.h"
#include "support/run_program.h"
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
  /// The drive in the system's directory for temporary files, or in base.
  TerminalRun(int rows, int columns,
              const fs::path& base = fs::temp_directory_path())
      : drive_(base), terminal_(rows, columns) {
    fs::create_directories(drive_ / "TEMP");
    fs::create_directories(drive_ / "run");
  }

  const testing::TempDrive& drive() const { return drive_; }
  TmuxTerminal& terminal() { return terminal_; }

  /// stopped: the program is stopped (SIGSTOP) before it begins, for the test to continue it.
  bool Start(bool stopped = false) {
    const std::string root = drive_.root().string();
    const std::string run = (drive_ / "run").string();
    // The pane's shell lets Ctrl-C and Ctrl-\ through to the program without dying of them,
    // and records the terminal's modes before and after.
    WriteFile(drive_ / "run/script",
              "trap true INT QUIT\n"
              "export LC_ALL=C.UTF-8\n"
              "exec 2>'" + run + "/stderr'\n"
              "ulimit -c 0\n"
              "cd '" + root + "' || exit 1\n"
              "stty -g >'" + run + "/modes.before'\n"
              "KORVELT_DRIVE='" + root + "' /bin/sh -c 'echo $$ >\"$0\"; " +
                  (stopped ? "kill -STOP $$; " : "") + "exec \"$1\"' '" + run +
                  "/pid' '" KORVELT_BINARY "'\n"
              "echo $? >'" + run + "/status.part'\n"
              "stty -g >'" + run + "/modes.after'\n"
              "mv '" + run + "/status.part' '" + run + "/status'\n"
              "printf '" + kPrompt + " '\n"
              "exec sleep 600\n");
    return terminal_.Start(drive_ / "run/script");
  }
  /// Starts an interactive shell with job control instead, its prompt kPrompt; the test types
  /// the commands.
  bool StartShell() {
    WriteFile(drive_ / "run/script",
              "cd '" + drive_.root().string() + "' || exit 1\n"
              "export KORVELT_DRIVE='" + drive_.root().string() + "' PS1='" + kPrompt + " '\n"
              "export LC_ALL=C.UTF-8\n"
              "exec bash --norc --noprofile -i\n");
    return terminal_.Start(drive_ / "run/script");
  }
  /// Makes the export a FIFO; before the start.
  bool MakeExportAFifo() { return mkfifo((drive_ / "TEMP/IMPORT").c_str(), 0600) == 0; }
  /// Once the program waits on the FIFO, opens its writing end and sends the bytes; gives that
  /// end, or -1 when the program never opened the export or did not take them.
  int SendToExport(const std::string& bytes) {
    const fs::path fifo = drive_ / "TEMP/IMPORT";
    int writer = -1;
    if (!Eventually([&] {
          writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          return writer >= 0;
        })) {
      return -1;
    }
    fcntl(writer, F_SETFL, 0);
    if (write(writer, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      close(writer);
      return -1;
    }
    return writer;
  }
  /// Starts on a FIFO export and sends it the first two bulletins; gives the FIFO's writing end
  /// once the screen shows them, -1 when it does not.
  int StartShowingTwoBulletins() {
    if (!MakeExportAFifo() || !Start()) return -1;
    const int writer = SendToExport(kTwoBulletins);
    if (writer >= 0 && !Shows(WaitingScreen())) {
      close(writer);
      return -1;
    }
    return writer;
  }
  /// Starts the session with the script as it stands.
  bool StartScript(const std::string& script) {
    WriteFile(drive_ / "run/script", script);
    return terminal_.Start(drive_ / "run/script");
  }
  /// Types the line and Enter in the pane.
  void Type(const std::string& line) { terminal_.SendKeys("-l '" + line + "'"); terminal_.SendKeys("Enter"); }
  /// The terminal's modes (stty -g) were the same after the program as before it.
  bool ModesRestored() {
    return ReadFile(drive_ / "run/modes.before") == ReadFile(drive_ / "run/modes.after");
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

/// The import file of a plain run of the export.
std::string Converted(const std::string& exportBytes) {
  testing::TempDrive drive;
  WriteFile(drive / "TEMP/IMPORT", exportBytes);
  testing::RunProgram({.drive = drive.root()});
  return ReadFile(drive / "TEMP/IMPORT01.FBB");
}

/// True when all the bytes went into the FIFO within the limit.
bool FeedWithin(int writer, const std::string& bytes, std::chrono::seconds limit) {
  fcntl(writer, F_SETFL, O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (std::size_t at = 0; at < bytes.size();) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const ssize_t written = write(writer, bytes.data() + at, bytes.size() - at);
    if (written > 0) {
      at += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd room{writer, POLLOUT, 0};
      poll(&room, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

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
    // The program converted what came and waits for more: the screen shows all of it.
    const int writer = run.StartShowingTwoBulletins();
    ASSERT_GE(writer, 0) << Joined(run.terminal().Rows());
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

/// The rows as a terminal of so many rows and columns shows them: the top left of the screen.
std::vector<std::string> TopLeft(std::vector<std::string> rows, int shownRows, int columns) {
  rows.resize(static_cast<std::size_t>(shownRows));
  for (std::string& row : rows) {
    // The rule's glyph is the one character of more than a byte here.
    std::size_t at = 0;
    for (int column = 0; column < columns && at < row.size(); ++column) {
      at += row.compare(at, 3, "\u2500") == 0 ? 3 : 1;
    }
    row.resize(at);
    while (!row.empty() && row.back() == ' ') row.pop_back();
  }
  return rows;
}

TEST_F(TerminalTest, SmallTerminalShowsTheTopLeftOfTheScreenAndSaysSo) {
  // As on a phone over SSH: the screen's rows 1-20 and columns 1-60, live, and the prompt
  // below what the closing screen shows of them.
  TerminalRun run(20, 60);
  ASSERT_TRUE(run.MakeExportAFifo() && run.Start());
  const int writer = run.SendToExport(kTwoBulletins);
  ASSERT_GE(writer, 0) << "the program never took the export";
  ASSERT_TRUE(run.Shows(TopLeft(WaitingScreen(), 20, 60))) << Joined(run.terminal().Rows());
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "0");

  const std::string third = Bulletin("Third", {"body 3"});
  ASSERT_EQ(write(writer, third.data(), third.size()), static_cast<ssize_t>(third.size()));
  close(writer);
  ASSERT_EQ(run.Status(), 0) << run.Errors();
  std::vector<std::string> expected = TopLeft(FinalScreen(), 7, 60);
  expected.push_back(kPrompt);
  expected.resize(20);
  EXPECT_TRUE(run.Shows(expected)) << Joined(run.terminal().Rows());
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "1");
  EXPECT_TRUE(run.ModesRestored());
  EXPECT_EQ(run.Errors(),
            "korvelt: terminal is 60x20, screen cut to fit (needs 80x24)\n" +
                testing::kNoCallWarning);
  EXPECT_EQ(ReadFile(run.drive() / "TEMP/IMPORT01.FBB"), Converted(kTwoBulletins + third));
}

/// True once the process is stopped (within a few seconds).
bool StoppedSoon(pid_t pid) {
  return Eventually(
      [&] {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
      },
      std::chrono::seconds(10));
}

TEST_F(TerminalTest, ExportCutShortOnTmpfsEndsTheRunAsInPlainMode) {
#if defined(KORVELT_TESTS_EMULATED)
  GTEST_SKIP() << "qemu-user replays a bus error after the handler has mapped zeros over the page";
#endif
  // Pages of a file on tmpfs that a truncation takes away are gone at once: whatever still
  // reads them after the cut dies of SIGBUS unless it is watched for.
  const fs::path tmpfs = "/dev/shm";
  constexpr std::size_t kExportSize = std::size_t{40} << 20;
  std::error_code noSpace;
  if (access(tmpfs.c_str(), W_OK) != 0 || fs::space(tmpfs, noSpace).available < 2 * kExportSize) {
    GTEST_SKIP() << tmpfs << " is not there or has no room for the export and its import file";
  }
  std::string exportBytes;
  for (int i = 1; exportBytes.size() < kExportSize; ++i) {
    std::vector<std::string> body;
    for (int line = 0; line < 5 + i % 40; ++line) {
      const auto filler = static_cast<std::size_t>(i * 7 + line) % 70;
      body.push_back("line " + std::to_string(line) + std::string(filler, 'x'));
    }
    exportBytes += Bulletin("Bulletin " + std::to_string(i), body);
  }
  const std::string whole = Converted(exportBytes);

  TerminalRun run(25, 80, tmpfs);
  const fs::path exportPath = run.drive() / "TEMP/IMPORT";
  const fs::path importPath = run.drive() / "TEMP/IMPORT01.FBB";
  WriteFile(exportPath, exportBytes);
  exportBytes.clear();
  ASSERT_TRUE(run.Start(true));
  const pid_t pid = run.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(StoppedSoon(pid));
  // Stopped again once the first megabytes are converted, with the echo showing them.
  constexpr std::uintmax_t kConvertedBeforeTheCut = std::uintmax_t{4} << 20;
  kill(pid, SIGCONT);
  std::error_code error;
  while (fs::file_size(importPath, error) < kConvertedBeforeTheCut || error) {
    ASSERT_FALSE(fs::exists(run.drive() / "run/status")) << "the run ended before the cut";
  }
  kill(pid, SIGSTOP);
  ASSERT_TRUE(StoppedSoon(pid));
  fs::resize_file(exportPath, (std::uintmax_t{2} << 20) + 12345);
  kill(pid, SIGCONT);

  EXPECT_EQ(run.Status(), 1) << run.Errors();
  EXPECT_NE(run.Errors().find("the export shrank"), std::string::npos) << run.Errors();
  EXPECT_TRUE(run.ModesRestored());
  // The closing screen, the cursor shown again, and the shell's prompt below the screen.
  EXPECT_TRUE(Eventually([&] {
    const std::vector<std::string> rows = run.terminal().Rows();
    return rows.size() == 25 && rows[4] == "C:\\" && rows.back() == kPrompt;
  }, std::chrono::seconds(10))) << Joined(run.terminal().Rows());
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "1");
  // What was converted before the cut is in the file, up to a line end, but for the copy that
  // was under way at the cut: its check fails and it is taken back, and one copy fills at most
  // one of the writer's buffers.
  const std::string converted = ReadFile(importPath);
  EXPECT_GE(converted.size(), kConvertedBeforeTheCut - (std::uintmax_t{1} << 20));
  EXPECT_TRUE(converted.ends_with("\r\n"));
  const auto differs = std::mismatch(converted.begin(), converted.end(), whole.begin(), whole.end());
  EXPECT_TRUE(differs.first == converted.end())
      << "the import file of " << converted.size() << " bytes differs from a whole run's at byte "
      << differs.first - converted.begin();
}

TEST_F(TerminalTest, CtrlZStopsWithTheTerminalGivenBackAndFgDrawsTheWholeScreenAgain) {
  TerminalRun run(25, 80);
  ASSERT_TRUE(run.MakeExportAFifo());
  WriteFile(run.drive() / "run/start",
            "echo $$ >'" + (run.drive() / "run/pid").string() + "'\nexec '" KORVELT_BINARY "'\n");
  ASSERT_TRUE(run.StartShell());
  ASSERT_TRUE(Eventually([&] { return Joined(run.terminal().Rows()).find(kPrompt) != std::string::npos; }));
  run.Type("stty -g >run/modes.before; sh run/start 2>run/stderr");
  const int writer = run.SendToExport(kTwoBulletins);
  ASSERT_GE(writer, 0) << "the program never took the export";
  ASSERT_TRUE(run.Shows(WaitingScreen())) << Joined(run.terminal().Rows());

  run.terminal().SendKeys("C-z");
  EXPECT_TRUE(Eventually([&] {
    return Joined(run.terminal().Rows()).find("Stopped") != std::string::npos;
  }, std::chrono::seconds(10))) << Joined(run.terminal().Rows());
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "1") << "the shell gets its cursor back";
  run.Type("stty -g >run/modes.after; fg; echo $? >run/status");

  // The shell has written over the screen: all of it comes back, the cursor hidden again.
  EXPECT_TRUE(run.Shows(WaitingScreen())) << Joined(run.terminal().Rows());
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "0");
  EXPECT_TRUE(run.ModesRestored());

  const std::string third = Bulletin("Third", {"body 3"});
  ASSERT_EQ(write(writer, third.data(), third.size()), static_cast<ssize_t>(third.size()));
  close(writer);
  ASSERT_EQ(run.Status(), 0);
  std::vector<std::string> expected = FinalScreen();
  expected.back() = kPrompt;
  EXPECT_TRUE(run.Shows(expected)) << Joined(run.terminal().Rows());
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "1");
}

TEST_F(TerminalTest, TerminalThatTakesNoOutputHoldsUpNeitherTheRunNorTheFirstSignal) {
  // Megabytes of bulletins, far more than the terminal and the FIFO can hold back.
  std::string more;
  const std::vector<std::string> body(20, std::string(60, 'x'));
  for (int i = 1; i <= 2500; ++i) more += Bulletin("Bulletin " + std::to_string(i), body);
  std::string expected = Converted(kTwoBulletins + more);
  ASSERT_TRUE(expected.ends_with("/EX\r\n"));
  expected.resize(expected.size() - 5);  // the last record is still open when the signal comes

  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Ctrl-C" : "SIGTERM from elsewhere");
    TerminalRun run(25, 80);
    const int writer = run.StartShowingTwoBulletins();
    ASSERT_GE(writer, 0) << Joined(run.terminal().Rows());

    run.terminal().SendKeys("C-s");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(FeedWithin(writer, more, std::chrono::seconds(20)))
        << "the conversion waited for the terminal";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (byKey) {
      run.terminal().SendKeys("C-c");
    } else {
      kill(run.Pid(), SIGTERM);
    }
    EXPECT_EQ(run.Status(), 128 + (byKey ? SIGINT : SIGTERM)) << run.Errors();
    close(writer);
    EXPECT_TRUE(ReadFile(run.drive() / "TEMP/IMPORT01.FBB") == expected)
        << "nothing converted is lost";

    run.terminal().SendKeys("C-q");
    EXPECT_TRUE(Eventually([&] { return run.terminal().Query("cursor_flag") == "1"; },
                           std::chrono::seconds(10)));
    EXPECT_TRUE(run.ModesRestored());
  }
}

TEST_F(TerminalTest, CtrlBackslashGivesTheTerminalBackBeforeTheProgramQuits) {
  TerminalRun run(25, 80);
  const int writer = run.StartShowingTwoBulletins();
  ASSERT_GE(writer, 0) << Joined(run.terminal().Rows());
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "0");

  run.terminal().SendKeys("'C-\\'");
  EXPECT_EQ(run.Status(), 128 + SIGQUIT);
  close(writer);
  EXPECT_EQ(run.terminal().Query("cursor_flag"), "1");
  EXPECT_TRUE(run.ModesRestored());
  // The prompt comes below the screen, in the terminal's own colours.
  std::vector<std::string> rows = run.terminal().Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), kPrompt);
  const auto colours = testing::ScreenColours(run.terminal().RowsWithColours());
  ExpectColour(colours, 25, 1, 7, kDefaultColour);
}

TEST_F(TerminalTest, Latin1TerminalShowsWhatItHasOfTheGlyphsAndAsciiForTheRest) {
  if (!testing::CanConvertTo("ISO-8859-1")) GTEST_SKIP() << "iconv has no ISO-8859-1 converter here";
  if (std::system("command -v luit >/dev/null && command -v localedef >/dev/null") != 0) {
    GTEST_SKIP() << "luit or localedef is not installed";
  }
  TerminalRun run(25, 80);
  const fs::path locales = run.drive() / "run/locales";
  fs::create_directories(locales);
  std::system(("localedef -i en_US -f ISO-8859-1 '" + (locales / "en_US.ISO-8859-1").string() +
               "' >/dev/null 2>&1")
                  .c_str());
  ASSERT_TRUE(fs::exists(locales / "en_US.ISO-8859-1")) << "localedef made no Latin-1 locale";
  ASSERT_TRUE(run.MakeExportAFifo());
  const std::string root = run.drive().root().string();
  const std::string dir = (run.drive() / "run").string();
  // luit turns the Latin-1 that the program writes into the UTF-8 that tmux shows.
  ASSERT_TRUE(run.StartScript(
      "exec 2>'" + dir + "/stderr'\n"
      "cd '" + root + "' || exit 1\n"
      "export LOCPATH='" + locales.string() + "' LC_ALL=en_US.ISO-8859-1 KORVELT_DRIVE='" + root +
      "'\n"
      "luit -encoding ISO8859-1 -- /bin/sh -c '\"$0\"; echo $? >\"$1\"' '" KORVELT_BINARY "' '" +
      dir + "/status.part'\n"
      "mv '" + dir + "/status.part' '" + dir + "/status'\n"
      "printf '" + kPrompt + " '\n"
      "exec sleep 600\n"));
  const int writer =
      run.SendToExport(Bulletin("Caf\x82 \x81" "ber", {"\xda\xc4\xbf \xdb\x01 \xe1"}));
  ASSERT_GE(writer, 0) << "the program never took the export";

  const std::string rule(80, '-');
  std::vector<std::string> rows = {"",
                                   "",
                                   StatusRow(1),
                                   rule,
                                   "SB dignet  @ NLD < NOCALL",
                                   "Caf\u00e9 \u00fcber",
                                   "+-+ ?? \u00df"};
  rows.resize(20);
  rows.insert(rows.end(), {rule, kCallRow, "", kTitle, ""});
  EXPECT_TRUE(run.Shows(rows)) << Joined(run.terminal().Rows());
  close(writer);
  EXPECT_EQ(run.Status(), 0) << run.Errors() << Joined(run.terminal().Rows());
}

}  // namespace
}  // namespace korvelt
