#include "platform/terminal_output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/signals.h"
#include "platform/terminal_flow.h"

namespace korvelt {
namespace {

// What the shared descriptor is given after one look at poll: a terminal that reports room
// has at least this much, so the write does not wait.
constexpr std::size_t kSharedWriteSize = 256;

// The terminal opened anew: its /proc link, or its name; only when it is the same device.
FileDescriptor OpenOwnDescriptor(int fd) {
  struct stat shared {};
  if (fstat(fd, &shared) != 0 || !S_ISCHR(shared.st_mode)) return {};
  const std::string procLink = "/proc/self/fd/" + std::to_string(fd);
  const char* const names[] = {procLink.c_str(), ttyname(fd)};
  for (const char* name : names) {
    if (name == nullptr) continue;
    FileDescriptor own(open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (own.isOpen() && fstat(own.get(), &opened) == 0 && opened.st_rdev == shared.st_rdev) {
      return own;
    }
  }
  return {};
}

}  // namespace

TerminalOutput::TerminalOutput(int fd) : fd_(fd), own_(OpenOwnDescriptor(fd)) {}

TerminalOutput::~TerminalOutput() { SetTerminalLeaving(-1, {}); }

std::size_t TerminalOutput::WriteWhatFits(std::string_view bytes) {
  if (gone_) return bytes.size();
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    std::size_t size = bytes.size() - taken;
    if (!own_.isOpen()) {
      pollfd room{fd_, POLLOUT, 0};
      if (poll(&room, 1, 0) != 1) break;
      if ((room.revents & (POLLERR | POLLHUP)) != 0) {
        gone_ = true;
        return bytes.size();
      }
      size = std::min(size, kSharedWriteSize);
    }
    const ssize_t written = write(WriteFd(), bytes.data() + taken, size);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      break;
    } else {
      // Hung up (EIO) or closed: the conversion goes on without it.
      gone_ = true;
      return bytes.size();
    }
  }
  return taken;
}

bool TerminalOutput::WriteUntilSignal(std::string_view bytes) {
  TerminatingSignalsHeld signalsHeld;
  for (;;) {
    bytes.remove_prefix(WriteWhatFits(bytes));
    if (bytes.empty()) return true;
    if (PendingSignal() != 0) return false;
    if (signalsHeld.Wait(WriteFd(), TerminatingSignalsHeld::Readiness::kWritable) < 0) {
      gone_ = true;
      return true;
    }
  }
}

void TerminalOutput::DiscardQueued() {
  if (gone_) return;
  DiscardQueuedOutput(fd_);
}

void TerminalOutput::SetLeavingSequence(std::string_view bytes) {
  SetTerminalLeaving(WriteFd(), bytes);
}

}  // namespace korvelt
