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
  bool first = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--check") {
      request.check = true;
    } else if (argument == "--bid") {
      request.bid = true;
    } else if (argument.starts_with("--")) {
      if (request.unknownOption.empty()) request.unknownOption = argument;
    } else {
      if (!first) request.commandTail += ' ';
      request.commandTail += argument;
      first = false;
    }
  }
  // Nothing is converted after a mistyped option, nor when the user asks for help.
  if (!request.unknownOption.empty()) {
    request.kind = ProgramRequest::Kind::kUsageError;
  } else if (help) {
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
  if (std::size_t p = Search(commandText, "/CALL"); p > 0) {
    settings.callSign = Cut(commandText, p + 6, 6);
    settings.callSignGiven = true;
    settings.callSignAfterBlank = Cut(commandText, p + 5, 1) == " ";
    // Only a letter or digit goes on with the call; "/LOCAL" or an SSID's "-" right after it
    // leave the call whole.
    const std::string next = Cut(commandText, p + 12, 1);
    settings.callSignCut =
        !next.empty() && ((next[0] >= 'A' && next[0] <= 'Z') || (next[0] >= '0' && next[0] <= '9'));
  }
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

const std::string_view kEnglishHelp =
    "Usage: korvelt [--check] [--bid] [/CALL <call>] [/B <count>] [/LOCAL]\n"
    "       korvelt /H | /? | --help | -h | --version\n"
    "\n"
    "Reads the message export \\TEMP\\IMPORT of the drive and writes its bulletins as FBB\n"
    "forward-import records to \\TEMP\\IMPORT01.FBB, or with /B to one numbered file per\n"
    "batch (\\TEMP\\IMPORT01.FBB, \\TEMP\\IMPORT02.FBB, ...). Opening an import file\n"
    "empties it; no other file is written. Warnings and failures go to standard error.\n"
    "\n"
    "DOS options are found anywhere in the arguments joined by one blank each, and each\n"
    "value is cut at a fixed distance after the option's name, whatever stands there:\n"
    "  /CALL <call>  the sender's call sign: the 6 characters after \"/CALL \" (default\n"
    "                NOCALL); put /CALL last for a call shorter than six characters\n"
    "  /B <count>    bulletins per import file: the 2 characters after \"/B \" (01-99);\n"
    "                without it every bulletin goes into one file\n"
    "  /LOCAL        keep the bulletins on the BBS (no route \" @ NLD\")\n"
    "  /H, /?        the help in Dutch\n"
    "Linux options, each a whole argument:\n"
    "  --check       read the export, tell on standard error what the BBS would make\n"
    "                of it; open no import file, touch no file, show no display\n"
    "  --bid         end every SB line with \" $<BID>\", made from the bulletin's header,\n"
    "                so that a second import of the same bulletins is refused\n"
    "  -h, --help    this help\n"
    "  --version     the version\n"
    "\n"
    "Environment:\n"
    "  KORVELT_DRIVE  the host directory that is the drive's root (default /)\n"
    "\n"
    "Exit status:\n"
    "  0  the export was converted to its end (warnings do not change it)\n"
    "  1  a failure ended the run\n"
    "  2  a usage error, \"Type mismatch\", or a fatal error report with no failure\n"
    "     before it\n"
    "  3  --check found something to warn about\n"
    "  A terminating signal ends the program by that signal.\n"
    "\n"
    "See man korvelt.\n";

std::string UsageErrorText(std::string_view unknownOption) {
  std::string text = "korvelt: unknown option '";
  text.append(unknownOption).append("'\n");
  return text.append("Try 'korvelt --help' for more information.\n");
}

void WriteHelp(TextConsole& console) {
  for (std::string_view line : kHelpLines) console.WriteText(line, true);
}

}  // namespace korvelt
