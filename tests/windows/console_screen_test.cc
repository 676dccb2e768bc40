// The program's screen on the Windows console, read back cell for cell from the console after
// the program has ended: glyphs, colours, the place in the window, the cursor. It runs inside
// a console with the program beside it (under wine: in a pseudo-terminal, see
// console_screen_test.sh); its own report goes to the file that KORVELT_TEST_LOG names, so that
// the console shows nothing but the program's output. KORVELT_EXE and KORVELT_SAMPLE name the
// program and the sample export.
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
#include "display/golden.h"
#include "display/plain_screen.h"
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

// Runs the program in this console with the export on a drive of its own; gives its exit code.
DWORD RunInConsole(const TestDrive& drive, const std::wstring& arguments, HANDLE console) {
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
  DWORD status = 0xFFFFFFFF;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     drive.root().wstring().c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(input);
  CloseHandle(errors);
  return status;
}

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
       {"C:\\", "IMPORT01.FBB", "IMPORT02.FBB", "IMPORT03.FBB", " N Bytes free"}},
  };
  HANDLE console = OpenConsoleOutput();
  ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const ConsoleState before = ReadConsole(console);
    ASSERT_GE(before.rows, kScreenRows);
    ASSERT_GE(before.columns, kScreenColumns);
    TestDrive drive;
    fs::copy_file(Environment(L"KORVELT_SAMPLE"), drive.root() / "TEMP" / "IMPORT");

    ASSERT_EQ(RunInConsole(drive, c.arguments, console), 0u);

    const ConsoleState after = ReadConsole(console);
    std::string strangers;
    const CellBuffer cells = ScreenCells(after, strangers);
    EXPECT_EQ(strangers, "") << "glyphs that are not code page 437's";
    EXPECT_EQ(testing::Normalised(RenderPlainScreen(cells)),
              golden::RunScreen({.status = c.status, .echo = c.listing}));
    for (int row = 1; row <= kScreenRows; ++row) {
      const std::string expected = row == 3    ? "F:15 7:53 F:12"
                                   : row == 22 ? "F:12 7:58 F:10"
                                   : row == 24 ? "F:80"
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
    EXPECT_EQ(after.info.dwCursorPosition.Y - after.info.srWindow.Top, 24);
    EXPECT_EQ(after.info.wAttributes, before.info.wAttributes);
  }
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
