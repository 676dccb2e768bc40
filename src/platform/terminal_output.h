// The display's way to a terminal: a descriptor of the program's own on it, opened
// non-blocking, so that a terminal that takes no output (Ctrl-S, a stalled connection) holds up
// neither the conversion nor the handling of a signal. The shared open file description of
// standard output keeps its flags: the shell would inherit O_NONBLOCK from it. Where no
// descriptor of its own can be opened, the shared one is written only when poll says there
// is room, and a write that waits all the same is cut short by the next signal.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_descriptor.h"
#include "platform/terminal.h"

namespace korvelt {

class TerminalOutput {
 public:
  /// For the terminal on fd, which it does not own.
  explicit TerminalOutput(int fd);
  /// Nothing is left for the signal handlers to write.
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  /// Writes what the terminal takes now, without waiting; gives how many bytes it took. Once
  /// the terminal is gone (hung up, closed) every byte counts as taken and is dropped.
  std::size_t WriteWhatFits(std::string_view bytes);
  /// Writes all the bytes, waiting for the terminal as long as it takes; false, the rest
  /// unwritten, when it would have to wait after a terminating signal arrived.
  bool WriteUntilSignal(std::string_view bytes);
  /// Throws away what earlier writes left queued for the terminal and lets a terminal that was
  /// stopped (Ctrl-S) go on, as a Ctrl-C typed there does: for the last bytes of a program
  /// that is ending.
  void DiscardQueued();
  /// The bytes written when the program is stopped or quit by a signal (see signals.h).
  void SetLeavingSequence(std::string_view bytes);
  TerminalSize Size() const { return QueryTerminalSize(fd_); }
  /// False when it writes through the shared descriptor.
  bool ownDescriptor() const { return own_.isOpen(); }

 private:
  int WriteFd() const { return own_.isOpen() ? own_.get() : fd_; }

  int fd_;
  FileDescriptor own_;
  bool gone_ = false;
};

}  // namespace korvelt
