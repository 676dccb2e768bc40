// The terminal behind a descriptor, through the POSIX calls: whether there is one, its size,
// its modes, writing to it in full, and the wait for one key that a fatal error report asks
// for. Nothing here knows what the screen shows.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <string_view>

namespace korvelt {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

/// True when fd is a terminal.
bool IsTerminal(int fd);

/// The size the terminal reports; {0, 0} when fd is no terminal or its size is not known.
TerminalSize QueryTerminalSize(int fd);

/// True when the terminfo database, where ncurses looks for it, has an entry for the type.
bool TerminalTypeKnown(std::string_view type);

/// Writes all the bytes to standard output or error, waiting as long as the reader takes and
/// going on after partial writes and interruptions: a signal that arrives meanwhile is left to
/// the caller, so that what a script reads stays whole. Gives 0, or the errno with which the
/// descriptor failed (EPIPE, a hung-up terminal's EIO), the rest unwritten.
int WriteFullyBlocking(int fd, std::string_view bytes);

/// Lets a terminal whose output was stopped (Ctrl-S, tcflow) go on, as a Ctrl-C typed there
/// does; its modes stay as they were. Only for the last bytes of a program that is ending, and
/// only from the foreground. Safe in a signal handler.
void LetStoppedOutputGoOn(int fd);

/// The modes of a terminal, saved when made and put back when destroyed.
class TerminalModes {
 public:
  /// Saves the modes of fd when it is a terminal; otherwise does nothing, now or later.
  explicit TerminalModes(int fd);
  ~TerminalModes() { Restore(); }
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  /// Puts the saved modes back at once, without waiting for output to drain.
  void Restore();
  /// False when fd is no terminal.
  bool saved() const { return saved_; }
  const termios& modes() const { return modes_; }

 private:
  int fd_;
  termios modes_{};
  bool saved_ = false;
};

/// The wait of the key prompt: a short pause, the keys typed so far discarded, then one key
/// read without echo and without waiting for a line end. Gives the byte, or -1 at the end of
/// input or on an error. The terminal's modes are as before on every way out; a terminating
/// signal during the wait throws Interrupted.
int WaitForKey(int fd = STDIN_FILENO);

}  // namespace korvelt
