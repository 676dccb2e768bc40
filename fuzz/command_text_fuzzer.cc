// Any argument bytes: split at NUL bytes into arguments, joined into the command tail, formed into
// the command text and read into the settings. The raw bytes also serve as a tail of their own,
// where CR and NUL can stand, and as text for TextValue. A count text of at most two bytes is
// held to exactly what the number rules give it: the value, or the "Type mismatch".
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "conversion/command_line.h"
#include "conversion/run_settings.h"
#include "conversion/text_value.h"
#include "fuzz_support.h"
#include "platform/dos_failure.h"

namespace korvelt::fuzz {
namespace {

constexpr std::size_t kTailLimit = 126;
constexpr std::size_t kCallSignLength = 6;
constexpr std::size_t kCountLength = 2;

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
char Upper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string> SplitAtNul(std::string_view bytes) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t nul = bytes.find('\0');
    pieces.emplace_back(bytes.substr(0, nul));
    if (nul == std::string_view::npos) return pieces;
    bytes.remove_prefix(nul + 1);
  }
}

/// The value cut at a fixed distance after the first occurrence of the option's name, by
/// 0-based index: the name, one character passed over, then at most `count` characters.
std::optional<std::string> ValueAfter(std::string_view text, std::string_view name,
                                      std::size_t count) {
  const std::size_t at = text.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + name.size() + 1;
  if (start >= text.size()) return std::string();
  return std::string(text.substr(start, count));
}

/// The command text against its tail: leading blanks dropped, the end at the first CR or NUL,
/// a to z in upper case and every other byte as it was.
void CheckCommandText(std::string_view tail, std::string_view text) {
  const std::string_view rest = tail.substr(std::min(tail.find_first_not_of(' '), tail.size()));
  Check(text.size() <= rest.size(), "the command text is longer than its tail");
  Check(text.empty() || text.front() != ' ', "the command text begins with a blank");
  for (std::size_t i = 0; i < text.size(); ++i) {
    Check(!IsLower(text[i]), "the command text holds a lower-case letter");
    Check(text[i] != '\r' && text[i] != '\0', "the command text holds a CR or NUL");
    Check(text[i] == Upper(rest[i]), "the command text changed a byte other than a letter's case");
  }
  if (text.size() < rest.size()) {
    Check(rest[text.size()] == '\r' || rest[text.size()] == '\0',
          "the command text ends early without a CR or NUL");
  }
}

/// Whether the number rules reject a text of at most two bytes. It fails when it opens with
/// "%", or when a "%" or "&" ends a number without digits: after a sign, a point, an exponent
/// letter, a CR (ignored inside a decimal number) or "&" (an octal number). Blanks, tabs and
/// line feeds are passed over before the number, so a "&" after them opens an octal number
/// and ends the text without a suffix.
bool MismatchExpected(std::string_view text) {
  if (text.empty()) return false;
  if (text[0] == '%') return true;
  if (text.size() < 2 || (text[1] != '%' && text[1] != '&')) return false;
  switch (text[0]) {
    case ' ':
    case '\t':
    case '\n':
      return text[1] == '%';
    case '\r':
    case '+':
    case '-':
    case '.':
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case '&':
      return true;
    default:
      return false;
  }
}

/// What two characters can give: a whole number from -9 to 99, a tenth from 0.1 to 0.9, or 0.
template <typename Number>
bool IsShortTextValue(Number value) {
  if (value == std::floor(value)) return value >= -9 && value <= 99;
  for (int tenths = 1; tenths <= 9; ++tenths) {
    if (value == static_cast<Number>(tenths / 10.0)) return true;
  }
  return false;
}

/// TextValue on any text: a number (infinite when out of range, never NaN) or "Type mismatch".
std::optional<double> ReadValue(std::string_view text) {
  try {
    const double value = TextValue(text);
    Check(!std::isnan(value), "TextValue gave NaN");
    return value;
  } catch (const DosFailure& failure) {
    Check(failure.text() == "Type mismatch",
          "TextValue failed otherwise than with \"Type mismatch\"");
    return std::nullopt;
  }
}

void CheckShortText(std::string_view text) {
  const std::optional<double> value = ReadValue(text);
  if (value) {
    Check(!MismatchExpected(text), "TextValue read a short text that the rules reject");
    Check(IsShortTextValue(*value), "TextValue gave a short text a value it cannot have");
  } else {
    Check(MismatchExpected(text), "TextValue rejected a short text that the rules read");
  }
}

void CheckRequest(const std::vector<std::string>& arguments, const ProgramRequest& request) {
  const auto any = [&](std::string_view wanted) {
    return std::find(arguments.begin(), arguments.end(), wanted) != arguments.end();
  };
  const auto isLinuxOption = [](std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "--version" ||
           argument == "--check" || argument == "--bid";
  };
  const bool unknown = std::any_of(arguments.begin(), arguments.end(), [&](const std::string& a) {
    return a.starts_with("--") && !isLinuxOption(a);
  });
  const bool help = any("--help") || any("-h");
  const bool version = any("--version");
  Check((request.kind == ProgramRequest::Kind::kUsageError) == unknown,
        "an unknown -- option is not a usage error");
  Check((request.kind == ProgramRequest::Kind::kHelp) == (help && !unknown),
        "the help request is wrong");
  Check((request.kind == ProgramRequest::Kind::kVersion) == (version && !help && !unknown),
        "the version request is wrong");
  Check(request.check == any("--check") && request.bid == any("--bid"),
        "--check or --bid is not seen");
  std::string joined;
  bool first = true;
  for (const std::string& argument : arguments) {
    if (isLinuxOption(argument) || argument.starts_with("--")) continue;
    if (!first) joined += ' ';
    joined += argument;
    first = false;
  }
  Check(request.commandTail == std::string_view(joined).substr(0, kTailLimit),
        "the command tail is not the other arguments joined by blanks and cut at 126");
}

/// The settings from a command text, each option found by a plain search of the whole text.
void CheckSettings(std::string_view text) {
  const bool help =
      text.find("/H") != std::string_view::npos || text.find("/?") != std::string_view::npos;
  const std::optional<std::string> callSign = ValueAfter(text, "/CALL", kCallSignLength);
  const std::optional<std::string> countText = ValueAfter(text, "/B", kCountLength);
  const bool local = text.find("/LOCAL") != std::string_view::npos;

  std::variant<RunSettings, HelpRequested> result;
  try {
    result = ReadRunSettings(text);
  } catch (const DosFailure& failure) {
    Check(failure.text() == "Type mismatch",
          "the command text failed otherwise than with \"Type mismatch\"");
    Check(!help, "the command text failed although it asks for the help");
    Check(countText && MismatchExpected(*countText), "the command text failed on a readable count");
    return;
  }
  Check(std::holds_alternative<HelpRequested>(result) == help,
        "the help is not found as \"/H\" or \"/?\"");
  if (help) return;
  const RunSettings& settings = std::get<RunSettings>(result);
  Check(settings.callSign.size() <= kCallSignLength, "the call sign is longer than 6 bytes");
  Check(settings.callSign == callSign.value_or("NOCALL"),
        "the call sign is not the cut after \"/CALL\"");
  Check(settings.routeSuffix.empty() || settings.routeSuffix == " @ NLD",
        "the route is neither empty nor \" @ NLD\"");
  Check(settings.routeSuffix.empty() == local, "the route does not follow \"/LOCAL\"");
  if (!countText) {
    Check(settings.bulletinsPerFile == 0, "bulletins per file without \"/B\"");
    return;
  }
  Check(!MismatchExpected(*countText), "a count text that the rules reject was read");
  Check(IsShortTextValue(settings.bulletinsPerFile),
        "bulletins per file outside what two characters give");
  Check(settings.bulletinsPerFile == static_cast<float>(TextValue(*countText)),
        "bulletins per file is not the nearest single-precision value of the count text");
}

}  // namespace
}  // namespace korvelt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvelt;
  using namespace korvelt::fuzz;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  // The raw bytes as a tail: the only way a CR or NUL reaches the command text's end rule.
  CheckCommandText(raw, FormCommandText(raw));
  CheckShortText(raw.substr(0, kCountLength));
  (void)ReadValue(raw);

  const std::vector<std::string> arguments = SplitAtNul(raw);
  std::vector<const char*> argv = {"korvelt"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const ProgramRequest request = ParseArguments(static_cast<int>(argv.size()), argv.data());
  CheckRequest(arguments, request);

  const std::string text = FormCommandText(request.commandTail);
  CheckCommandText(request.commandTail, text);
  Check(text.size() <= kTailLimit, "the command text is longer than 126 bytes");
  CheckSettings(text);
  return 0;
}
