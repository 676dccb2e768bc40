// The program's screen on the Windows console, read back cell for cell from the console after
// the program has ended: glyphs, colours, the place in the window, the cursor. It runs inside
// a console with the program beside it (under wine: in a pseudo-terminal, see
// console_screen_test.sh); its own report goes to the file that KORVELT_TEST_LOG names, so that
// the console shows nothing but the program's output. KORVELT_EXE and KORVELT_SAMPLE name the
// program and the sample export. A Ctrl-C is asked for by a file "ctrl-c.wanted" in the
// directory KORVELT_CTRL_C_DIR names; "ctrl-c.typed" appears there once it was typed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "display/cell_buffer.h"
#include "display/cp437.h"
#include "display/display_operations.h"
#include "display/golden.h"
#include "display/plain_screen.h"
#include "display/text_console.h"
#include "support/screen_text.h"

namespace korvelt {
namespace {

namespace fs = std::filesystem;

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

HANDLE OpenConsoleOutput() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// A drive of the test's own below the temporary directory, with the export at \TEMP\IMPORT.
class TestDrive {
 public:
  TestDrive() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = fs::path(temp) / ("korvelt-console-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(root_ / "TEMP");
  }
  ~TestDrive() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// What the console shows once the program has ended.
struct ConsoleState {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  std::vector<CHAR_INFO> window;  // every cell of the window, row by row
  int rows = 0;
  int columns = 0;
  const CHAR_INFO& At(int row, int column) const {
    return window[(row - 1) * columns + column - 1];
  }
};

ConsoleState ReadConsole(HANDLE console) {
  ConsoleState state;
  EXPECT_TRUE(GetConsoleScreenBufferInfo(console, &state.info));
  EXPECT_TRUE(GetConsoleCursorInfo(console, &state.cursor));
  const SMALL_RECT window = state.info.srWindow;
  state.rows = window.Bottom - window.Top + 1;
  state.columns = window.Right - window.Left + 1;
  state.window.resize(static_cast<std::size_t>(state.rows) * state.columns);
  SMALL_RECT region = window;
  EXPECT_TRUE(
      ReadConsoleOutputW(console, state.window.data(),
                         COORD{static_cast<SHORT>(state.columns), static_cast<SHORT>(state.rows)},
                         COORD{0, 0}, &region));
  return state;
}

// The cells of the window's top left 80x25 as the display's cells: every glyph must be one of
// code page 437's (the blank stands for 0x20).
CellBuffer ScreenCells(const ConsoleState& state, std::string& strangers) {
  std::map<char16_t, std::uint8_t> bytes;
  for (int byte = 255; byte >= 0; --byte) bytes[Cp437Utf16(static_cast<std::uint8_t>(byte))] = byte;
  CellBuffer cells;
  for (int row = 1; row <= kScreenRows && row <= state.rows; ++row) {
    for (int column = 1; column <= kScreenColumns && column <= state.columns; ++column) {
      const CHAR_INFO& cell = state.At(row, column);
      const auto found = bytes.find(static_cast<char16_t>(cell.Char.UnicodeChar));
      if (found == bytes.end()) {
        strangers += "row " + std::to_string(row) + " column " + std::to_string(column) + " U+" +
                     std::to_string(cell.Char.UnicodeChar) + "\n";
        continue;
      }
      cells.Set(row, column, Cell{found->second, static_cast<Colour>(cell.Attributes)});
    }
  }
  return cells;
}

// The program started in this console with the export on a drive of its own.
PROCESS_INFORMATION StartInConsole(const TestDrive& drive, const std::wstring& arguments,
                                   HANDLE console) {
  SetEnvironmentVariableW(L"KORVELT_DRIVE", drive.root().wstring().c_str());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE errors = CreateFileW((drive.root() / "stderr").wstring().c_str(), GENERIC_WRITE, 0,
                              &inherit, CREATE_ALWAYS, 0, nullptr);
  SetHandleInformation(console, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = console;
  startup.hStdError = errors;
  std::wstring commandLine = L"\"" + Environment(L"KORVELT_EXE") + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             drive.root().wstring().c_str(), &startup, &process));
  CloseHandle(input);
  CloseHandle(errors);
  return process;
}

// Waits for the program's end; gives its exit code.
DWORD ExitCodeOf(PROCESS_INFORMATION& process) {
  DWORD status = 0xFFFFFFFF;
  if (process.hProcess == nullptr) return status;
  WaitForSingleObject(process.hProcess, 60000);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

DWORD RunInConsole(const TestDrive& drive, const std::wstring& arguments, HANDLE console) {
  PROCESS_INFORMATION process = StartInConsole(drive, arguments, console);
  return ExitCodeOf(process);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The plain form of one row of the screen's cells.
std::string RowOf(const CellBuffer& cells, int row) {
  return testing::Rows(RenderPlainScreen(cells))[row - 1];
}

// The lines of an import file, each ended by CR LF.
std::vector<std::string> ImportLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The test lives on through the Ctrl-C that is meant for the program.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

// Asks whoever runs the test to type Ctrl-C in the console; false when nobody did.
bool TypeCtrlC() {
  const fs::path requests = Environment(L"KORVELT_CTRL_C_DIR");
  if (requests.empty()) return false;
  std::ofstream(requests / "ctrl-c.wanted").close();
  for (int waited = 0; waited < 300; ++waited) {
    if (fs::exists(requests / "ctrl-c.typed")) return true;
    Sleep(100);
  }
  return false;
}

bool LargeEnough(const ConsoleState& state) {
  return state.rows >= kScreenRows - 1 && state.columns >= kScreenColumns;
}

// A window of 24 rows shows rows 1-24, and the line end that makes room for the prompt below
// them moves them up a row.
int RowsMovedUp(const ConsoleState& before) { return before.rows < kScreenRows ? 1 : 0; }

std::string StatusRow(const std::string& fileName) {
  std::string row = "Bulletinnr: 12 ";
  row.resize(68, ' ');
  return row + fileName;
}

TEST(ConsoleScreenTest, SampleExportEndsWithItsClosingScreenInTheWindowsTopLeftCellForCell) {
  const struct {
    const wchar_t* arguments;
    std::string status;
    std::vector<std::string> listing;
  } cases[] = {
      {L"", StatusRow("IMPORT01.FBB"), {"C:\\", "IMPORT01.FBB", " N Bytes free"}},
      {L"/B 05",
       StatusRow("IMPORT03.FBB"),
       {"C:\\", "IMPORT01.FBB      IMPORT02.FBB      IMPORT03.FBB", " N Bytes free"}},
  };
  HANDLE console = OpenConsoleOutput();
  ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const ConsoleState before = ReadConsole(console);
    if (!LargeEnough(before)) GTEST_SKIP() << "the window is too small for the screen";
    const int moved = RowsMovedUp(before);
    TestDrive drive;
    fs::copy_file(Environment(L"KORVELT_SAMPLE"), drive.root() / "TEMP" / "IMPORT");

    ASSERT_EQ(RunInConsole(drive, c.arguments, console), 0u);

    const ConsoleState after = ReadConsole(console);
    std::string strangers;
    const CellBuffer cells = ScreenCells(after, strangers);
    EXPECT_EQ(strangers, "") << "glyphs that are not code page 437's";
    std::vector<std::string> rows =
        testing::Rows(golden::RunScreen({.status = c.status, .echo = c.listing}));
    rows.erase(rows.begin(), rows.begin() + moved);
    rows.resize(kScreenRows);
    EXPECT_EQ(testing::Normalised(RenderPlainScreen(cells)), golden::Screen(rows));
    for (int row = 1; row <= kScreenRows; ++row) {
      const int screenRow = row + moved;
      const std::string expected = screenRow == 3    ? "F:15 7:53 F:12"
                                   : screenRow == 22 ? "F:12 7:58 F:10"
                                   : screenRow == 24 ? "F:80"
                                                     : "7:80";
      EXPECT_EQ(golden::ColourRuns(cells, row), expected) << "row " << row;
    }
    // The rest of a larger window is blank in the console's own colours.
    for (int row = 1; row <= after.rows; ++row) {
      for (int column = row <= kScreenRows ? kScreenColumns + 1 : 1; column <= after.columns;
           ++column) {
        ASSERT_EQ(after.At(row, column).Char.UnicodeChar, L' ') << row << "," << column;
        ASSERT_EQ(after.At(row, column).Attributes, before.info.wAttributes)
            << row << "," << column;
      }
    }
    // The cursor is back, in column 1 below the title line, and the console's colours are too.
    EXPECT_TRUE(after.cursor.bVisible);
    EXPECT_EQ(after.cursor.dwSize, before.cursor.dwSize);
    EXPECT_EQ(after.info.dwCursorPosition.X - after.info.srWindow.Left, 0);
    EXPECT_EQ(after.info.dwCursorPosition.Y - after.info.srWindow.Top, 24 - moved);
    EXPECT_EQ(after.info.wAttributes, before.info.wAttributes);
  }
  CloseHandle(console);
}

TEST(ConsoleScreenTest, CtrlCTypedMidRunEndsItAtALineEndWithTheConsoleGivenBack) {
  if (Environment(L"KORVELT_CTRL_C_DIR").empty()) GTEST_SKIP() << "nobody to type Ctrl-C";
  ASSERT_TRUE(SetConsoleCtrlHandler(KeepRunning, TRUE));
  HANDLE console = OpenConsoleOutput();
  ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console";
  const ConsoleState before = ReadConsole(console);
  if (!LargeEnough(before)) GTEST_SKIP() << "the window is too small for the screen";
  // An export of 64 MiB, so that the run is still going when the Ctrl-C comes.
  TestDrive drive;
  const std::string sample = ReadFile(Environment(L"KORVELT_SAMPLE"));
  ASSERT_FALSE(sample.empty());
  std::string block;
  while (block.size() < (1u << 20)) block += sample;
  {
    std::ofstream exportFile(drive.root() / "TEMP" / "IMPORT", std::ios::binary);
    for (int i = 0; i < 64; ++i) exportFile << block;
  }
  const fs::path importFile = drive.root() / "TEMP" / "IMPORT01.FBB";

  PROCESS_INFORMATION process = StartInConsole(drive, L"", console);
  ASSERT_NE(process.hProcess, nullptr);
  // Held still once it has written something, until the Ctrl-C has come, so that the run
  // cannot end before it.
  std::error_code error;
  for (int waited = 0; waited < 30000 && !(fs::file_size(importFile, error) > 0 && !error);
       ++waited) {
    Sleep(1);
  }
  ASSERT_NE(SuspendThread(process.hThread), static_cast<DWORD>(-1));
  const bool typed = TypeCtrlC();
  Sleep(500);
  ResumeThread(process.hThread);
  ASSERT_TRUE(typed) << "the Ctrl-C was not typed";

  EXPECT_EQ(ExitCodeOf(process), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  const std::string written = ReadFile(importFile);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n") << "the import file ends at a line end";

  // The screen stays as it was, the cursor and colours are given back below it.
  const ConsoleState after = ReadConsole(console);
  std::string strangers;
  const CellBuffer cells = ScreenCells(after, strangers);
  EXPECT_EQ(strangers, "");
  const int moved = RowsMovedUp(before);
  const auto shown = [&cells, moved](int row) { return RowOf(cells, row - moved); };
  EXPECT_EQ(shown(4), golden::Rule());
  EXPECT_EQ(shown(21), golden::Rule());
  EXPECT_EQ(shown(22), golden::kDefaultStation);
  EXPECT_EQ(shown(24), golden::kTitle);
  EXPECT_EQ(shown(3).substr(68), "IMPORT01.FBB");
  EXPECT_NE(shown(5), "C:\\") << "the run was cut short before its closing listing";
  // The echo window shows the last lines of the import file, as the console model shows them.
  TextConsole model;
  DrawFrame(model, "NOCALL", " @ NLD");
  ShowFileName(model, "01");
  ShowBulletinNumber(model, 1);
  const std::vector<std::string> lines = ImportLines(written);
  for (std::size_t at = lines.size() > 40 ? lines.size() - 40 : 0; at < lines.size(); ++at) {
    EchoLine(model, lines[at]);
  }
  for (int row = 5; row <= 20; ++row) {
    EXPECT_EQ(shown(row), RowOf(model.cells(), row)) << "row " << row;
    EXPECT_EQ(golden::ColourRuns(cells, row - moved), "7:80") << "row " << row;
  }
  EXPECT_TRUE(after.cursor.bVisible);
  EXPECT_EQ(after.info.dwCursorPosition.X - after.info.srWindow.Left, 0);
  EXPECT_EQ(after.info.dwCursorPosition.Y - after.info.srWindow.Top, 24 - moved);
  EXPECT_EQ(after.info.wAttributes, before.info.wAttributes);
  CloseHandle(console);
}

TEST(ConsoleScreenTest, AWindowTooSmallForTheScreenGetsThePlainOutputAndALineSayingWhy) {
  HANDLE console = OpenConsoleOutput();
  ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console";
  const ConsoleState before = ReadConsole(console);
  if (LargeEnough(before)) GTEST_SKIP() << "the window is large enough for the screen";
  TestDrive drive;
  fs::copy_file(Environment(L"KORVELT_SAMPLE"), drive.root() / "TEMP" / "IMPORT");

  ASSERT_EQ(RunInConsole(drive, L"", console), 0u);

  EXPECT_NE(
      ReadFile(drive.root() / "stderr")
          .find("korvelt: console window is " + std::to_string(before.columns) + "x" +
                std::to_string(before.rows) + ", needs at least 80x24; writing plain output\n"),
      std::string::npos)
      << ReadFile(drive.root() / "stderr");
  const ConsoleState after = ReadConsole(console);
  EXPECT_TRUE(after.cursor.bVisible) << "the plain output leaves the cursor alone";
  CloseHandle(console);
}

}  // namespace
}  // namespace korvelt

int main(int argc, char** argv) {
  // The console is the program's: the report goes to a file.
  if (const char* log = std::getenv("KORVELT_TEST_LOG")) {
    if (std::freopen(log, "w", stdout) == nullptr) return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
