// The report of a failure that no trap caught, in the manner of the old runtime: the failure's
// text, " in line 0 of module KORVELT  at address " and the location of the failing step,
// written at the cursor outside the text window; then, on a console, a key prompt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conversion/diagnostics.h"
#include "display/screen_output.h"
#include "display/text_console.h"

namespace korvelt {

/// The offsets shown after the fixed segment of the report's address.
enum class FailureSite : std::uint16_t {
  kCommandLine = 0x00B4,
  kClosingFiles = 0x0571,
  kListing = 0x05C2,
};

inline constexpr int kFatalErrorStatus = 2;

/// "<text> in line 0 of module KORVELT  at address 1F6A:05C2".
std::string FatalErrorLine(std::string_view text, FailureSite site);

/// Writes the report. When the run got past the command line its final screen is shown first,
/// and the report follows it. waitForKey, when given, is called after the prompt (both standard
/// streams are terminals); the lines held back for standard error are shown before it, since
/// the screen is final. Gives the exit status.
int FatalErrorReport(TextConsole& console, ScreenOutput& screen, std::string_view text,
                     FailureSite site, const std::function<void()>& waitForKey,
                     Diagnostics& diagnostics);

}  // namespace korvelt
