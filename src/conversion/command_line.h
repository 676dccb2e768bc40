// From Linux's arguments to the command text, and from the command text to the settings.
// Options are not split into words: each is found by a plain search of the whole text and its
// value cut at a fixed distance after the name, whatever stands there.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "conversion/run_settings.h"
#include "display/text_console.h"

namespace korvelt {

/// What the arguments ask for. The Linux options are whole arguments, taken out before the
/// rest is joined into the command tail, so that none is ever read as part of a DOS option's
/// value: "--help" or "-h" asks for the English help, "--version" for the version, "--check",
/// "--bid", "--bbs" and "--mend" change the run; any other argument that starts with "--" is a usage error, and
/// so is a long option's name with one dash ("-help", and "-V"). Other arguments with one "-"
/// are part of the tail ("/B -5").
struct ProgramRequest {
  enum class Kind { kRead, kHelp, kVersion, kUsageError };
  Kind kind = Kind::kRead;
  /// The command tail: the other arguments joined by one blank each, cut at 126 characters.
  std::string commandTail;
  bool check = false;
  bool bid = false;
  bool mend = false;
  /// --bbs NAME or --bbs=NAME.
  BbsChoice bbses;
  /// The first unknown argument, for kUsageError, and the long option it was meant to be.
  std::string unknownOption;
  std::string meantOption;
};
ProgramRequest ParseArguments(int argc, const char* const* argv);

/// The English help of --help and -h, in the Linux manner.
extern const std::string_view kEnglishHelp;
/// The two lines of a usage error, each ended by "\n"; the first names meantOption if given.
std::string UsageErrorText(std::string_view unknownOption, std::string_view meantOption = {});

/// Leading blanks dropped, the end at the first CR or NUL, ASCII letters upper case.
std::string FormCommandText(std::string_view commandTail);

struct HelpRequested {};
/// The settings the command text gives, or HelpRequested for "/H" or "/?" anywhere.
/// Throws DosFailure("Type mismatch") when the count text of "/B" cannot be read.
std::variant<RunSettings, HelpRequested> ReadRunSettings(std::string_view commandText);

/// Warnings about words that the reading above takes otherwise than they look: a word starting
/// with "/" one letter away from "/CALL" or "/LOCAL" ("/LOCL"), and "/B" with its count joined
/// to it ("/B5"). Each names the word and what the run makes of it; the settings stay as read.
std::vector<std::string> MisreadOptionWarnings(std::string_view commandText,
                                               const RunSettings& settings);

/// The ten help lines, code page 437 (0x82 is the é).
extern const std::array<std::string_view, 10> kHelpLines;
/// Writes the help lines with WriteText, each with a line end.
void WriteHelp(TextConsole& console);

}  // namespace korvelt
