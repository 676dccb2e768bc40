/*
 * Sends each line to a descriptor at once or queues it in memory until the queue is released or
 * taken, and words a failure as one such line.
 */
#include "conversion/diagnostics.h"

#include <utility>

#include "conversion/standard_error_text.h"
#include "platform/terminal.h"

namespace korvelt {

void Diagnostics::Write(std::string_view line) {
  if (dropping_) return;
  if (!holding_) {
    std::string out(line);
    out.push_back('\n');
    // Nobody is left to tell when standard error itself fails.
    (void)WriteFullyBlocking(fd_, out);
    return;
  }
  // With 65,530 bytes held, a 10-byte line is only counted, yet a later 6-byte one still fits.
  if (heldBytes_ + line.size() > kHeldBytesLimit) {
    ++dropped_;
    return;
  }
  heldBytes_ += line.size();
  held_.emplace_back(line);
}

std::vector<std::string> Diagnostics::TakeHeld() {
  std::vector<std::string> lines = std::exchange(held_, {});
  if (dropped_ > 0) {
    lines.push_back("korvelt: " + std::to_string(dropped_) +
                    " more lines for standard error were dropped");
  }
  // Holding goes on, with the whole bound free again.
  heldBytes_ = 0;
  dropped_ = 0;
  return lines;
}

void Diagnostics::Release() {
  std::vector<std::string> lines = TakeHeld();
  // Cleared before the loop, or Write would queue the same lines again.
  holding_ = false;
  for (const std::string& line : lines) Write(line);
}

std::string FailureLine(const DosFailure& failure, bool driveRootIsDefault) {
  std::string line = failure.HostLine(HostText(failure.hostPath()));
  if (driveRootIsDefault && !failure.hostPath().empty()) {
    line.append(" (KORVELT_DRIVE is not set: the drive is /)");
  }
  return line;
}

}  // namespace korvelt
