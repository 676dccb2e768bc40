// Where the console's picture goes: standard output that is a terminal of a known type shows it
// live, in the locale's character set, the part that fits where the terminal is smaller than
// 80x24, and so does a console written cell by cell whose window is at least that large,
// whatever TERM says; a file, a pipe, TERM=dumb, a terminal type that the terminfo database
// does not know, or a smaller console window gets the plain output (UTF-8). Here the display's
// screens meet the platform's terminal and console calls and signal flags.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "conversion/diagnostics.h"
#include "display/deferred_display.h"
#include "display/glyph_table.h"
#include "display/screen_output.h"
#include "platform/file_descriptor.h"
#include "platform/terminal.h"

namespace korvelt {

inline constexpr int kMinimumTerminalColumns = 80;
inline constexpr int kMinimumTerminalRows = 24;

/// What the program finds out about its standard output at start.
struct OutputFacts {
  bool terminal = false;
  TerminalSize size;
  std::optional<std::string> type;  // TERM, nothing when it is not set
  bool typeKnown = false;           // the terminfo database has the type
  std::string characterSet;         // the locale's
  bool cellConsole = false;         // a console written cell by cell; size is its window's
};

struct ScreenDecision {
  bool live = false;
  /// A live screen's glyphs: UTF-8, or converted to the locale's character set.
  bool utf8 = true;
  /// The line for standard error that says why the output is plain, or that a small terminal
  /// shows only part of the screen; empty when nothing needs saying (a file, a pipe, TERM=dumb).
  std::string why = {};
};

ScreenDecision DecideScreen(const OutputFacts& facts);

/// What a terminal whose character set this is gets for each code-page-437 byte.
GlyphTable GlyphsFor(const std::string& characterSet);

/// The plain output on fd, whatever fd leads to.
std::unique_ptr<ScreenOutput> PlainOutput(DeferredDisplay& display, int fd = kStandardOutput);

/// The output for the display on outFd; the caller makes it the console's listener. A terminal
/// that cannot show the screen gets the plain output, one smaller than the screen its top left
/// part, and, where the user may not expect it, one line saying so goes to diagnostics. While a
/// live screen is on errFd's terminal too, diagnostics hold their lines back for its end.
std::unique_ptr<ScreenOutput> ChooseScreenOutput(DeferredDisplay& display, Diagnostics& diagnostics,
                                                 int outFd = kStandardOutput,
                                                 int errFd = kStandardError);

}  // namespace korvelt
