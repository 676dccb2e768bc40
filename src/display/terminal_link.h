// The terminal as the presenter reaches it: a sink for bytes that may not take them now, and
// a size that can change while the program runs. The display layer knows no system calls of
// the terminal; the program start connects this to the platform's terminal output and the
// signal flags.
#pragma once

#include <cstddef>
#include <string_view>

#include "display/terminal_renderer.h"

namespace korvelt {

class TerminalLink {
 public:
  virtual ~TerminalLink() = default;
  /// Sends what the terminal takes now, without waiting; gives how many bytes it took. Once the
  /// terminal is gone (hung up, closed) every byte counts as taken.
  virtual std::size_t WriteWhatFits(std::string_view bytes) = 0;
  /// Sends all the bytes, waiting for the terminal as long as it takes; false, the rest unsent,
  /// when it would have to wait after a terminating signal arrived.
  virtual bool WriteUntilSignal(std::string_view bytes) = 0;
  /// Throws away what earlier writes left queued for the terminal and lets a stopped one go on,
  /// so that what is sent next reaches it first.
  virtual void DiscardQueued() = 0;
  /// What gives the terminal back to the shell if the program is stopped or quit by a signal
  /// from now on; empty when there is nothing to give back.
  virtual void SetLeavingSequence(std::string_view bytes) = 0;
  /// The terminal's size now.
  virtual TerminalArea Size() = 0;
  /// True once after each change of the size.
  virtual bool TakeResize() = 0;
  /// True once after the program was stopped and continued: the terminal's picture is lost.
  virtual bool TakeRedraw() = 0;
};

}  // namespace korvelt
