#include "conversion/command_line.h"

#include <cstddef>

#include "common/byte_rules.h"
#include "conversion/text_value.h"
#include "platform/dos_failure.h"

namespace korvelt {
namespace {

// What a DOS command tail holds.
constexpr std::size_t kCommandTailLimit = 126;

// Position (from 1) of the first occurrence of pattern, 0 when there is none; an empty text and
// a pattern longer than the text give 0 as well.
std::size_t Search(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.size() > text.size()) return 0;
  std::size_t found = text.find(pattern);
  return found == std::string_view::npos ? 0 : found + 1;
}

// At most count characters from position start (from 1) on; none when start lies beyond the end.
std::string Cut(std::string_view text, std::size_t start, std::size_t count) {
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, count));
}

}  // namespace

ProgramRequest ParseArguments(int argc, const char* const* argv) {
  ProgramRequest request;
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") help = true;
    if (argument == "--version") version = true;
    if (i > 1) request.commandTail += ' ';
    request.commandTail += argument;
  }
  // A request for help must win, so that a user asking for it never starts a conversion.
  if (help) {
    request.kind = ProgramRequest::Kind::kHelp;
  } else if (version) {
    request.kind = ProgramRequest::Kind::kVersion;
  }
  if (request.commandTail.size() > kCommandTailLimit) request.commandTail.resize(kCommandTailLimit);
  return request;
}

std::string FormCommandText(std::string_view commandTail) {
  std::size_t start = commandTail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view rest = commandTail.substr(start);
  rest = rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2)));
  std::string text(rest);
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

std::variant<RunSettings, HelpRequested> ReadRunSettings(std::string_view commandText) {
  RunSettings settings;
  bool slashH = Search(commandText, "/H") > 0;
  bool slashQuestion = Search(commandText, "/?") > 0;
  if (slashH || slashQuestion) return HelpRequested{};

  // Each value sits at a fixed distance after its option's name; the one character between is
  // passed over whatever it is.
  if (std::size_t p = Search(commandText, "/CALL"); p > 0) settings.callSign = Cut(commandText, p + 6, 6);
  if (std::size_t q = Search(commandText, "/B"); q > 0) {
    const std::string count = Cut(commandText, q + 3, 2);
    try {
      settings.bulletinsPerFile = static_cast<float>(TextValue(count));
    } catch (const DosFailure& failure) {
      throw DosFailure(failure.text(), {}, {},
                       HostCause{{}, 0, "the count after /B is no number: '" + count + "'"});
    }
  }
  if (Search(commandText, "/LOCAL") > 0) settings.routeSuffix.clear();
  return settings;
}

const std::array<std::string_view, 10> kHelpLines = {
    "Syntax: KORVELT [<opties>]",
    "",
    "Opties: /H of /?     = Help",
    "        /CALL <call> = Te gebruiken call (6 tekens verplicht!)",
    "                       NB: Wanneer er geen call wordt opgegeven, wordt NOCALL",
    "                       als standaardcall gebruikt",
    "        /LOCAL       = Bulletins locaal op BBS plaatsen",
    "        /B <aantal>  = Aantal bullentins per bestand (01-99)",
    "                       NB: Wanneer de /B-optie niet wordt meegegeven, worden",
    // 0x82 is the é; the literal is split so that the "n" is not read as a hex digit.
    "                       alle bulletins in \x82\x82" "n bestand opgeslagen",
};

void WriteHelp(TextConsole& console) {
  for (std::string_view line : kHelpLines) console.WriteText(line, true);
}

}  // namespace korvelt
