// The terminal as the presenter reaches it: a sink for bytes and a size that can change while
// the program runs. The display layer knows no system calls of the terminal; the program start
// connects this to the real descriptor and the SIGWINCH flag.
#pragma once

#include <string_view>

#include "display/terminal_renderer.h"

namespace korvelt {

class TerminalLink {
 public:
  virtual ~TerminalLink() = default;
  /// Sends all the bytes, waiting for the terminal as long as it takes; once the terminal is
  /// gone (hung up, closed) the bytes are dropped.
  virtual void Write(std::string_view bytes) = 0;
  /// The terminal's size now.
  virtual TerminalArea Size() = 0;
  /// True once after each change of the size.
  virtual bool TakeResize() = 0;
};

}  // namespace korvelt
