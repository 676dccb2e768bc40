#include "conversion/command_line.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "common/byte_rules.h"
#include "conversion/standard_error_text.h"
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

// True when one letter put in, left out or changed turns word into name.
bool OneLetterApart(std::string_view word, std::string_view name) {
  if (word.size() > name.size()) std::swap(word, name);
  if (name.size() - word.size() > 1) return false;
  std::size_t at = 0;
  while (at < word.size() && word[at] == name[at]) ++at;
  if (at == word.size()) return word.size() != name.size();
  const std::size_t skip = word.size() == name.size() ? 1 : 0;
  return word.substr(at + skip) == name.substr(at + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the count of /B makes of the run.
std::string BatchOutcome(float bulletinsPerFile) {
  if (bulletinsPerFile == 0) return "all bulletins go into one import file";
  if (bulletinsPerFile < 0) return "no import file is written";
  if (bulletinsPerFile < 1) return "every import file stays empty";
  const auto whole = static_cast<int>(bulletinsPerFile);
  return std::to_string(whole).append(whole == 1 ? " bulletin" : " bulletins") +
         " per import file";
}

// The warning about "/B" with its count joined to it, at position (from 1) of the text.
std::string JoinedCountWarning(std::string_view commandText, std::string_view word,
                               std::size_t position, const RunSettings& settings) {
  std::size_t digits = 2;
  while (digits < word.size() && IsDigit(word[digits])) ++digits;
  std::string warning = "'";
  warning.append(word).append("': ");
  if (position != Search(commandText, "/B")) {
    return warning.append("only the first /B on the line is read, and this is not it");
  }
  return warning
      .append("/B passes over the one character after it and reads the count from the two after ")
      .append("that, here \"")
      .append(Cut(commandText, position + 3, 2))
      .append("\", so ")
      .append(BatchOutcome(settings.bulletinsPerFile))
      .append("; write /B ")
      .append(word.substr(2, digits - 2));
}

// The warning about a word one letter away from name, or empty.
std::string NearOptionWarning(std::string_view word, std::string_view name,
                              const RunSettings& settings) {
  if (word.find(name) != std::string_view::npos || !OneLetterApart(word, name)) return {};
  std::string warning = "'";
  warning.append(word).append("' is not an option (did you mean ").append(name).append("?)");
  if (name == "/LOCAL" && !settings.routeSuffix.empty()) {
    warning.append("; the bulletins keep the route \"").append(settings.routeSuffix).append("\"");
  }
  return warning;
}

}  // namespace

namespace {

// The Linux options, each a whole argument "--<name>".
enum class LongOption { kHelp, kVersion, kCheck, kBid, kBbs, kMend };
struct LongOptionName {
  std::string_view name;
  LongOption option;
  /// Takes a value: "--<name>=VALUE", or the next argument.
  bool takesValue = false;
};
constexpr LongOptionName kLongOptions[] = {
    {"help", LongOption::kHelp},
    {"version", LongOption::kVersion},
    {"check", LongOption::kCheck},
    {"bid", LongOption::kBid},
    {"bbs", LongOption::kBbs, true},
    {"mend", LongOption::kMend},
};

// The BBS that --bbs names; false for a name of none.
bool ChooseBbs(std::string_view name, BbsChoice& bbses) {
  if (name == "fbb") {
    bbses = BbsChoice{true, false};
  } else if (name == "bpq") {
    bbses = BbsChoice{false, true};
  } else {
    return false;
  }
  return true;
}

const LongOptionName* FindLongOption(std::string_view name) {
  for (const LongOptionName& entry : kLongOptions) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The long option that a one-dash argument was meant to be ("-help", "-V"), or empty. Taken
// as text, such an argument would run a conversion the user never asked for.
std::string MeantLongOption(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-') return {};
  const std::string_view name = argument.substr(1);
  if (name == "V") return "--version";
  if (FindLongOption(name) == nullptr) return {};
  return std::string("--").append(name);
}

}  // namespace

ProgramRequest ParseArguments(int argc, const char* const* argv) {
  ProgramRequest request;
  bool help = false;
  bool version = false;
  bool first = true;
  auto unknown = [&request](std::string_view argument, std::string meant) {
    if (!request.unknownOption.empty()) return;
    request.unknownOption = argument;
    request.meantOption = std::move(meant);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h") {
      help = true;
    } else if (argument.starts_with("--")) {
      const std::string_view spelt = argument.substr(2);
      const std::size_t equals = spelt.find('=');
      const LongOptionName* entry = FindLongOption(spelt.substr(0, equals));
      if (entry == nullptr || (equals != std::string_view::npos && !entry->takesValue)) {
        unknown(argument, {});
        continue;
      }
      std::string_view value;
      if (equals != std::string_view::npos) {
        value = spelt.substr(equals + 1);
      } else if (entry->takesValue && i + 1 < argc) {
        value = argv[++i];
      }
      switch (entry->option) {
        case LongOption::kHelp: help = true; break;
        case LongOption::kVersion: version = true; break;
        case LongOption::kCheck: request.check = true; break;
        case LongOption::kBid: request.bid = true; break;
        case LongOption::kMend: request.mend = true; break;
        case LongOption::kBbs:
          if (!ChooseBbs(value, request.bbses)) {
            unknown(equals == std::string_view::npos && !value.empty()
                        ? std::string(argument) + " " + std::string(value)
                        : std::string(argument),
                    {});
          }
          break;
      }
    } else if (std::string meant = MeantLongOption(argument); !meant.empty()) {
      unknown(argument, std::move(meant));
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
    // Only a letter or digit goes on with the call; "/LOCAL" right after it leaves the call
    // whole, an SSID's "-" all of it but the SSID.
    const std::string next = Cut(commandText, p + 12, 1);
    settings.callSignCut =
        !next.empty() && ((next[0] >= 'A' && next[0] <= 'Z') || (next[0] >= '0' && next[0] <= '9'));
    settings.callSignSsidCut = next == "-";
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

std::vector<std::string> MisreadOptionWarnings(std::string_view commandText,
                                               const RunSettings& settings) {
  std::vector<std::string> warnings;
  for (std::size_t at = 0; at < commandText.size();) {
    const std::size_t end = std::min(commandText.find(' ', at), commandText.size());
    const std::string_view word = commandText.substr(at, end - at);
    const std::size_t position = at + 1;
    at = end + 1;
    if (!word.starts_with('/')) continue;
    if (word.size() > 2 && word[1] == 'B' && IsDigit(word[2])) {
      warnings.push_back(JoinedCountWarning(commandText, word, position, settings));
      continue;
    }
    // A word in which the reading finds an option is that option, however it is spelt.
    if (word.find("/B") != std::string_view::npos) continue;
    for (std::string_view name : {"/CALL", "/LOCAL"}) {
      std::string warning = NearOptionWarning(word, name, settings);
      if (!warning.empty()) warnings.push_back(std::move(warning));
    }
  }
  return warnings;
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
    "Usage: korvelt [--check] [--bid] [--bbs fbb|bpq] [--mend] [/CALL <call>] [/B <count>]\n"
    "               [/LOCAL]\n"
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
    "  --bbs fbb|bpq the BBS that imports the files, also --bbs=NAME: the warnings and\n"
    "                --check speak of it alone; without it, of FBB and BPQ both;\n"
    "                bpq: no record that would stop BPQ's import or crash it\n"
    "  --mend        change what would keep a bulletin from reaching the BBS whole\n"
    "                (a blank before a line the BBS would take for a command, a long\n"
    "                title cut to 60, ...), each change told as \"mended:\"\n"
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
    "  3  --check found a bulletin that would not reach the BBS whole, a BBS that\n"
    "     would crash, or no bulletin\n"
    "  A terminating signal ends the program by that signal.\n"
    "\n"
    "See man korvelt.\n";

std::string UsageErrorText(std::string_view unknownOption, std::string_view meantOption) {
  std::string text = "korvelt: unknown option '";
  text.append(HostText(unknownOption)).push_back('\'');
  if (!meantOption.empty()) text.append(" (did you mean ").append(meantOption).append("?)");
  text.push_back('\n');
  return text.append("Try 'korvelt --help' for more information.\n");
}

void WriteHelp(TextConsole& console) {
  for (std::string_view line : kHelpLines) console.WriteText(line, true);
}

}  // namespace korvelt
