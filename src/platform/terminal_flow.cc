#include "platform/terminal_flow.h"

#include <termios.h>
#include <unistd.h>

namespace korvelt {

void LetStoppedOutputGoOn(int fd) {
  // Only the foreground may change the modes; anyone else would be stopped by SIGTTOU.
  if (tcgetpgrp(fd) != getpgrp()) return;
  tcflow(fd, TCOON);
  termios modes{};
  if (tcgetattr(fd, &modes) != 0 || (modes.c_iflag & IXON) == 0) return;
  // Output stopped by Ctrl-S goes on when IXON is turned off; it is turned on again at once.
  termios withoutFlowControl = modes;
  withoutFlowControl.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(fd, TCSANOW, &withoutFlowControl);
  tcsetattr(fd, TCSANOW, &modes);
}

void DiscardQueuedOutput(int fd) {
  tcflush(fd, TCOFLUSH);
  LetStoppedOutputGoOn(fd);
}

}  // namespace korvelt
