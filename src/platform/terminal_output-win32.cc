// A console takes every write at once, so the shared handle serves: there is nothing to wait
// for and nothing queued to throw away.
#include "platform/terminal_output.h"

#include "platform/win32/system.h"

namespace korvelt {

TerminalOutput::TerminalOutput(int fd) : fd_(fd) {}

TerminalOutput::~TerminalOutput() = default;

std::size_t TerminalOutput::WriteWhatFits(std::string_view bytes) {
  if (!gone_ && WriteFullyBlocking(fd_, bytes) != 0) gone_ = true;
  return bytes.size();
}

bool TerminalOutput::WriteUntilSignal(std::string_view bytes) {
  (void)WriteWhatFits(bytes);
  return true;
}

void TerminalOutput::DiscardQueued() {}

void TerminalOutput::SetLeavingSequence(std::string_view) {}

}  // namespace korvelt
