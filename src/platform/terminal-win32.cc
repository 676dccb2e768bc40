// The Windows console stands for the terminal: a console handle is a terminal, its window the
// terminal's size. It has no terminfo entry: the console presenter draws it instead.
#include "platform/terminal.h"

#include <algorithm>
#include <string>

#include "platform/win32/system.h"

namespace korvelt {

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return fd >= 0 && GetConsoleMode(win32::HandleOf(fd), &mode) != 0;
}

// A process has one console at most: any two console handles of it lead there.
bool SameTerminal(int fd, int otherFd) { return IsTerminal(fd) && IsTerminal(otherFd); }

TerminalSize QueryTerminalSize(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (fd < 0 || !GetConsoleScreenBufferInfo(win32::HandleOf(fd), &info)) return {};
  return {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

bool TerminalTypeKnown(std::string_view) { return false; }

int WriteFullyBlocking(int fd, std::string_view bytes) {
  const HANDLE handle = win32::HandleOf(fd);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // The console shows UTF-16 as it is, whatever its code page.
    const std::wstring wide = win32::Wide(bytes);
    for (std::wstring_view text = wide; !text.empty();) {
      DWORD written = 0;
      const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 14));
      if (!WriteConsoleW(handle, text.data(), size, &written, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      if (written == 0) return ERROR_WRITE_FAULT;
      text.remove_prefix(written);
    }
    return 0;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    if (written == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return 0;
}

int ReadKey(int fd) {
  const HANDLE input = win32::HandleOf(fd);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) {
    unsigned char key = 0;
    DWORD got = 0;
    if (!ReadFile(input, &key, 1, &got, nullptr) || got == 0) return -1;
    return key;
  }
  INPUT_RECORD record;
  DWORD got = 0;
  if (!ReadConsoleInputA(input, &record, 1, &got)) return -1;
  if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
      record.Event.KeyEvent.uChar.AsciiChar != 0) {
    return static_cast<unsigned char>(record.Event.KeyEvent.uChar.AsciiChar);
  }
  return kNoKey;
}

struct TerminalModes::Saved {
  DWORD mode;
};

TerminalModes::TerminalModes(int fd) : fd_(fd) {
  DWORD mode = 0;
  if (fd >= 0 && GetConsoleMode(win32::HandleOf(fd), &mode)) {
    saved_ = std::make_unique<Saved>(Saved{mode});
  }
}

TerminalModes::~TerminalModes() { Restore(); }

void TerminalModes::Restore() {
  if (saved_) SetConsoleMode(win32::HandleOf(fd_), saved_->mode);
}

void TerminalModes::ReadSingleKeys() {
  if (!saved_) return;
  const HANDLE input = win32::HandleOf(fd_);
  FlushConsoleInputBuffer(input);
  SetConsoleMode(input, saved_->mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

}  // namespace korvelt
