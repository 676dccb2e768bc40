/*
 * Asks about a terminal descriptor, and reads and writes it, with plain POSIX calls.
 * WriteFullyBlocking tries again by itself after a signal or a full queue, while ReadKey gives
 * kNoKey and leaves the retry to its caller. TerminalModes copies the modes when constructed;
 * ReadSingleKeys derives its own from that copy, and the destructor puts the copy back through
 * Restore. Without a copy, as for a descriptor that is no terminal, both do nothing.
 */
#include "platform/terminal.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvelt {
namespace {

bool SetModes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool SameTerminal(int fd, int otherFd) {
  struct stat one, other;
  if (!IsTerminal(fd) || !IsTerminal(otherFd)) return false;
  if (::fstat(fd, &one) != 0 || ::fstat(otherFd, &other) != 0) return false;
  // Compares device numbers, so descriptors opened separately on the same terminal device match.
  return one.st_rdev == other.st_rdev;
}

TerminalSize QueryTerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

bool TerminalTypeKnown(std::string_view type) {
  // The name becomes part of a path below, where a slash would lead elsewhere, and type[0] needs a
  // first character.
  if (type.empty() || type.find('/') != std::string_view::npos) return false;
  // Where ncurses looks, in its order: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty entry
  // standing for the system's directories), then the system's directories.
  const std::vector<std::string> systemDirectories = {"/etc/terminfo", "/lib/terminfo",
                                                      "/usr/share/terminfo", "/usr/lib/terminfo"};
  std::vector<std::string> directories;
  if (const char* terminfo = getenv("TERMINFO"); terminfo != nullptr && *terminfo != '\0') {
    directories.emplace_back(terminfo);
  }
  if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
    directories.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = getenv("TERMINFO_DIRS"); list != nullptr) {
    std::string_view rest = list;
    // "/a::/b" gives /a, the system's directories, then /b; a variable set but empty gives the
    // system's directories once.
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (entry.empty()) {
        directories.insert(directories.end(), systemDirectories.begin(), systemDirectories.end());
      } else {
        directories.emplace_back(entry);
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  directories.insert(directories.end(), systemDirectories.begin(), systemDirectories.end());

  char hex[3];
  // Without the cast a byte above 0x7f could be sign-extended and its digits cut off; 'x' gives
  // "78".
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(type[0]));
  for (const std::string& directory : directories) {
    // Entries sit under their first letter, or its hexadecimal code on file systems that do
    // not tell letter case apart.
    for (const std::string& under : {std::string(1, type[0]), std::string(hex)}) {
      const std::string entry = directory + "/" + under + "/" + std::string(type);
      if (access(entry.c_str(), R_OK) == 0) return true;
    }
  }
  return false;
}

int WriteFullyBlocking(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // A non-blocking descriptor has no room now: wait without a timeout, and let the next write
      // report whatever poll met.
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written == 0) {
      // No progress and no errno to go by; trying again could loop forever.
      return ENOSPC;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int ReadKey(int fd) {
  unsigned char key = 0;
  const ssize_t got = read(fd, &key, 1);
  if (got == 1) return key;
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return kNoKey;
  return -1;
}

struct TerminalModes::Saved {
  termios modes;
};

TerminalModes::TerminalModes(int fd) : fd_(fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) == 0) saved_ = std::make_unique<Saved>(Saved{modes});
}

TerminalModes::~TerminalModes() { Restore(); }

void TerminalModes::Restore() {
  if (saved_) SetModes(fd_, saved_->modes);
}

void TerminalModes::ReadSingleKeys() {
  if (!saved_) return;
  tcflush(fd_, TCIFLUSH);
  termios oneKey = saved_->modes;
  oneKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // A read then blocks until one byte is there, with no timer; ISIG is left as it was, so Ctrl-C
  // can still raise its signal.
  oneKey.c_cc[VMIN] = 1;
  oneKey.c_cc[VTIME] = 0;
  SetModes(fd_, oneKey);
}

}  // namespace korvelt
