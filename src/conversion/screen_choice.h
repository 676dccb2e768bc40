// Where the console's picture goes: standard output that is a terminal of at least 80 columns
// and 24 rows shows it live; a file, a pipe or a smaller terminal gets the plain output. Here
// the display's terminal screen meets the platform's terminal output and signal flags.
#pragma once

#include <unistd.h>

#include <memory>

#include "display/screen_output.h"
#include "display/text_console.h"

namespace korvelt {

inline constexpr int kMinimumTerminalColumns = 80;
inline constexpr int kMinimumTerminalRows = 24;

/// The plain output on fd, whatever fd leads to.
std::unique_ptr<ScreenOutput> PlainOutput(const TextConsole& console, int fd = STDOUT_FILENO);

/// The output for the console on outFd; the caller makes it the console's listener. A
/// terminal too small for the screen gets the plain output and one line on errFd saying why.
std::unique_ptr<ScreenOutput> ChooseScreenOutput(const TextConsole& console,
                                                 int outFd = STDOUT_FILENO,
                                                 int errFd = STDERR_FILENO);

}  // namespace korvelt
