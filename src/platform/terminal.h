// The terminal behind a descriptor: whether there is one, its size, its modes, writing to it in
// full, and letting its output go on. Nothing here knows what the screen shows.
#pragma once

#include <memory>
#include <string_view>

namespace korvelt {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

/// True when fd is a terminal.
bool IsTerminal(int fd);

/// True when both descriptors are the same terminal.
bool SameTerminal(int fd, int otherFd);

/// The size the terminal reports; {0, 0} when fd is no terminal or its size is not known.
TerminalSize QueryTerminalSize(int fd);

/// True when the terminfo database, where ncurses looks for it, has an entry for the type.
bool TerminalTypeKnown(std::string_view type);

/// Writes all the bytes to standard output or error, waiting as long as the reader takes and
/// going on after partial writes and interruptions: a signal that arrives meanwhile is left to
/// the caller, so that what a script reads stays whole. Gives 0, or the errno with which the
/// descriptor failed (EPIPE, a hung-up terminal's EIO), the rest unwritten.
int WriteFullyBlocking(int fd, std::string_view bytes);

/// ReadKey's result when what was ready to read gave no key (an interrupted read; on a console,
/// a key released, the mouse, the focus).
inline constexpr int kNoKey = -2;

/// Reads one key from fd, which a wait found ready: its byte, -1 at the end of input or on an
/// error, or kNoKey.
int ReadKey(int fd);

/// The modes of a terminal, saved when made and put back when destroyed.
class TerminalModes {
 public:
  /// Saves the modes of fd when it is a terminal; otherwise does nothing, now or later.
  explicit TerminalModes(int fd);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  /// Puts the saved modes back at once, without waiting for output to drain.
  void Restore();
  /// False when fd is no terminal.
  bool saved() const { return saved_ != nullptr; }
  /// Reads single keys without echo and without waiting for a line end, the keys typed so far
  /// discarded; Restore or the destructor undo it. Nothing when no modes were saved.
  void ReadSingleKeys();

 private:
  struct Saved;

  int fd_;
  std::unique_ptr<Saved> saved_;
};

}  // namespace korvelt
