/*
 * Follows a command line from the program's arguments to the settings of a run. ParseArguments
 * takes out the options with dashes that it knows and joins the other arguments into a tail,
 * FormCommandText turns that tail into upper-case text, and ReadRunSettings finds the options in
 * it by position and not by word. The tables hold many odd inputs because this reading at fixed
 * distances is the behaviour to keep: a changed offset shows up as a shifted call sign or count.
 * The warnings, usage errors and help text are checked as well.
 */
#include "conversion/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/dos_failure.h"

namespace korvelt {
namespace {

// The settings a command line gives, through the same two steps as the program start.
RunSettings SettingsOf(std::string_view commandTail) {
  auto result = ReadRunSettings(FormCommandText(commandTail));
  // Not fatal, so a caller goes on with default settings when help was asked for, instead of
  // std::get throwing.
  EXPECT_TRUE(std::holds_alternative<RunSettings>(result)) << "help for: " << commandTail;
  return std::holds_alternative<RunSettings>(result) ? std::get<RunSettings>(result) : RunSettings{};
}

TEST(FormCommandTextTest, DropsLeadingBlanksEndsAtCrOrNulAndUpperCasesAscii) {
  // The tail is a std::string because one case holds a NUL: the length 11 counts /b 5, the NUL and
  // /local, which a plain literal would cut after 4 bytes.
  struct Case {
    std::string tail;
    std::string text;
  } cases[] = {
      {"", ""},
      {"     ", ""},
      {"   /b 5", "/B 5"},
      {"\t /b", "\t /B"},                       // only blanks are dropped
      {"/call abcde ", "/CALL ABCDE "},         // a trailing blank stays
      {"/b 5\r/local", "/B 5"},
      {std::string("/b 5\0/local", 11), "/B 5"},
      {"  \r/b 5", ""},
      {"/call r\x82s\x90z", "/CALL R\x82S\x90Z"},  // code page 437 letters unchanged
      {"az{}@[`AZ09", "AZ{}@[`AZ09"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormCommandText(c.tail), c.text) << "tail: " << c.tail;
}

TEST(ReadRunSettingsTest, NoOptionsGiveTheStartValues) {
  for (std::string_view tail : {"", "    ", "HELLO WORLD", "-B 5 /CAL X /LOC"}) {
    RunSettings settings = SettingsOf(tail);
    EXPECT_EQ(settings.callSign, "NOCALL") << tail;
    EXPECT_EQ(settings.routeSuffix, " @ NLD") << tail;
    // Zero is the start value and means that all bulletins go into one import file.
    EXPECT_EQ(settings.bulletinsPerFile, 0.0f) << tail;
  }
}

// The call sign starts one character after /CALL, whatever that character is, and is at most six
// long. In /CALLABCDEF the A is passed over and BCDEF is left; in /CALLSIGN ABCDEF the S is passed
// over and IGN AB is taken. A following option is no stop: /CALL AB /LOCAL gives AB /LO, and
// /LOCAL is still found, since it is searched for in the whole text.
TEST(ReadRunSettingsTest, CallSignIsCutAtAFixedDistance) {
  struct Case {
    std::string_view tail;
    std::string_view callSign;
    bool local;
  } cases[] = {
      {"/CALL ABCDEF", "ABCDEF", false},
      {"/call abcdef", "ABCDEF", false},
      {"/CALL=ABCDEF", "ABCDEF", false},
      {"/CALLABCDEF", "BCDEF", false},
      {"/CALL ABCDEFGH", "ABCDEF", false},
      {"/CALL ABCDE", "ABCDE", false},
      {"/CALL ABCDE ", "ABCDE ", false},
      {"/CALL ABCDE /LOCAL", "ABCDE ", true},
      {"/CALL AB /LOCAL", "AB /LO", true},
      {"/CALLSIGN ABCDEF", "IGN AB", false},
      {"/CALL", "", false},
      {"/CALL ", "", false},
      {"/CALL X", "X", false},
      {"   /CALL ABCDEF", "ABCDEF", false},  // dropped blanks move no position
      {"X /CALL ABCDEF", "ABCDEF", false},
      {"/CALL AAAAAA /CALL BBBBBB", "AAAAAA", false},
      {"/CALL AB/BCD", "AB/BCD", false},
  };
  for (const auto& c : cases) {
    RunSettings settings = SettingsOf(c.tail);
    EXPECT_EQ(settings.callSign, c.callSign) << "tail: " << c.tail;
    EXPECT_EQ(settings.routeSuffix, c.local ? "" : " @ NLD") << "tail: " << c.tail;
  }
}

// The count is read from two characters that start one character after the first /B. /B 123 gives
// 12, and /B10 passes over the 1 and reads 0. With three blanks before a 7, the two characters are
// blanks and give 0. The first /B may sit inside a call sign: in /CALL AB/BCD the C is passed over
// and the D is no number, so the count is 0.
TEST(ReadRunSettingsTest, CountIsReadFromTwoCharactersAtAFixedDistance) {
  struct Case {
    std::string_view tail;
    float bulletinsPerFile;
    bool local;
  } cases[] = {
      {"/B 5", 5, false},
      {"/B 05", 5, false},
      {"/B 10", 10, false},
      {"/B 123", 12, false},
      {"/B 5 /LOCAL", 5, true},
      {"/B=10", 10, false},
      {"/B10", 0, false},
      {"/B5", 0, false},
      {"/B  7", 7, false},
      {"/B   7", 0, false},
      {"/B -5", -5, false},
      {"/B .5", 0.5f, false},
      {"/B 1.5", 1, false},
      {"/B 1E", 1, false},
      {"/B &7", 7, false},
      {"/B &H", 0, false},
      {"/B 5%", 5, false},
      {"/BBS", 0, false},
      {"/b 99", 99, false},
      {"/B 5 /B 7", 5, false},
      {"/CALL AB/BCD", 0, false},
      {"/CALL ABCDEF /B 3", 3, false},
  };
  for (const auto& c : cases) {
    RunSettings settings = SettingsOf(c.tail);
    EXPECT_EQ(settings.bulletinsPerFile, c.bulletinsPerFile) << "tail: " << c.tail;
    EXPECT_EQ(settings.routeSuffix, c.local ? "" : " @ NLD") << "tail: " << c.tail;
  }
}

TEST(ReadRunSettingsTest, LocalIsFoundInsideOtherWords) {
  struct Case {
    std::string_view tail;
    bool local;
  } cases[] = {{"/LOCAL", true}, {"/LOCALE", true}, {"X/LOCALX", true}, {"/LOC", false},
               {"/ LOCAL", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsOf(c.tail).routeSuffix, c.local ? "" : " @ NLD") << "tail: " << c.tail;
  }
}

// The search covers the whole text, values included, so the call sign in /CALL AB/HCD asks for
// help too.
TEST(ReadRunSettingsTest, SlashHOrQuestionMarkAnywhereAsksForHelp) {
  // "/B %5 /H" shows that help comes before the count is read.
  for (std::string_view tail : {"/h", "/HELP", "/?", "/B 5 /?", "/CALL AB/HCD", "X/HX", "/B %5 /H"}) {
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(ReadRunSettings(FormCommandText(tail))))
        << "tail: " << tail;
  }
  for (std::string_view tail : {"H", "-h", "/ H", "?", "\\H"}) {
    EXPECT_TRUE(std::holds_alternative<RunSettings>(ReadRunSettings(FormCommandText(tail))))
        << "tail: " << tail;
  }
}

// The table above reads 5% as 5 and &H as 0. Here a % comes with no digit before it, or an &
// follows another & or a point, and the reading ends in a failure instead of a count of 0.
TEST(ReadRunSettingsTest, UnreadableCountIsTypeMismatch) {
  for (std::string_view tail : {"/B %5", "/B -%", "/B &&", "/B %", "/B  %", "/B .&", "/B E%"}) {
    try {
      ReadRunSettings(FormCommandText(tail));
      ADD_FAILURE() << "no failure for: " << tail;
    } catch (const DosFailure& failure) {
      EXPECT_EQ(failure.text(), "Type mismatch") << "tail: " << tail;
    }
  }
}

// Arguments as the system hands them, argv[0] being the program's name.
ProgramRequest Parse(std::vector<std::string> arguments) {
  // The array points into arguments, which lives until Parse returns, so what a request keeps has
  // to be its own copy of the text.
  std::vector<const char*> argv = {"korvelt"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseArguments(static_cast<int>(argv.size()), argv.data());
}

// The limit counts the joining blanks: 125 X and a blank make 126, so the Y after them is lost. An
// empty argument still adds its blank.
TEST(ParseArgumentsTest, JoinsArgumentsWithOneBlankAndCutsAt126) {
  EXPECT_EQ(Parse({}).commandTail, "");
  EXPECT_EQ(ParseArguments(0, nullptr).commandTail, "");
  EXPECT_EQ(Parse({"/CALL", "ABCDEF", "/B", "5"}).commandTail, "/CALL ABCDEF /B 5");
  // A quoted argument keeps its blanks, so the count text can start with one.
  EXPECT_EQ(Parse({"/B  7"}).commandTail, "/B  7");
  EXPECT_EQ(Parse({"", "/B"}).commandTail, " /B");

  std::string long125(125, 'X');
  EXPECT_EQ(Parse({long125}).commandTail, long125);
  EXPECT_EQ(Parse({long125, "Y"}).commandTail, long125 + " ");
  EXPECT_EQ(Parse({long125, "/LOCAL"}).commandTail.size(), 126u);
  EXPECT_EQ(Parse({std::string(300, 'Z')}).commandTail, std::string(126, 'Z'));
  EXPECT_EQ(Parse({"/B 5"}).kind, ProgramRequest::Kind::kRead);
}

// A usage error goes before help, and help before version, whatever their order on the command
// line. Words with one dash such as -H, -hv or -5 stay in the tail and are read as part of it.
TEST(ParseArgumentsTest, OnlyExactLinuxOptionsAreRecognised) {
  using Kind = ProgramRequest::Kind;
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
  } cases[] = {
      {{"--help"}, Kind::kHelp},
      {{"-h"}, Kind::kHelp},
      {{"/B", "5", "-h"}, Kind::kHelp},
      {{"--version"}, Kind::kVersion},
      {{"/LOCAL", "--version"}, Kind::kVersion},
      {{"--version", "--help"}, Kind::kHelp},  // help wins: neither converts anything
      {{"--check", "--bid"}, Kind::kRead},
      {{"-H"}, Kind::kRead},
      {{"-hv"}, Kind::kRead},
      {{"/B", "-5"}, Kind::kRead},
      // Anything else with two dashes is a mistake, whatever else is asked for.
      {{"--HELP"}, Kind::kUsageError},
      {{"--help "}, Kind::kUsageError},
      {{"--versions"}, Kind::kUsageError},
      {{"-- version"}, Kind::kUsageError},
      {{"--"}, Kind::kUsageError},
      {{"--help", "--verbose"}, Kind::kUsageError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.arguments).kind, c.kind) << "first argument: " << c.arguments[0];
  }
}

TEST(ParseArgumentsTest, LinuxOptionsAreTakenOutOfTheTail) {
  // Taken out, --bid can never be read as the value of /CALL, nor shift the count of /B.
  const ProgramRequest request = Parse({"/CALL", "--bid", "PA3ABC", "--check", "/B", "-5"});
  // The call sign moves up to the place where --bid stood, so it is cut out at its fixed distance
  // as usual.
  EXPECT_EQ(request.commandTail, "/CALL PA3ABC /B -5");
  EXPECT_TRUE(request.bid);
  EXPECT_TRUE(request.check);
  const ProgramRequest plain = Parse({"/CALL", "PA3ABC"});
  EXPECT_FALSE(plain.bid);
  EXPECT_FALSE(plain.check);
  const ProgramRequest wrong = Parse({"/B", "5", "--verbose", "--quiet"});
  EXPECT_EQ(wrong.unknownOption, "--verbose");
  EXPECT_EQ(UsageErrorText(wrong.unknownOption),
            "korvelt: unknown option '--verbose'\nTry 'korvelt --help' for more information.\n");
}

// The spellings with one dash are compared as whole words and by case: -V is taken for --version,
// but -v, -Help and -help=1 go into the tail. No suggestion comes with --verbose, which resembles
// nothing known.
TEST(ParseArgumentsTest, LongOptionsWithOneDashAreUsageErrorsNamingTheLongForm) {
  struct Case {
    std::vector<std::string> arguments;
    std::string unknown;  // empty: read as part of the tail
    std::string meant;
  } cases[] = {
      {{"-help"}, "-help", "--help"},
      {{"-version"}, "-version", "--version"},
      {{"-V"}, "-V", "--version"},
      {{"-check"}, "-check", "--check"},
      {{"/CALL", "PA3GVR", "-bid"}, "-bid", "--bid"},
      {{"-bbs", "fbb"}, "-bbs", "--bbs"},
      {{"-mend"}, "-mend", "--mend"},
      {{"-mend"}, "-mend", "--mend"},
      // The first mistake is the one named, whichever kind it is.
      {{"--verbose", "-help"}, "--verbose", ""},
      {{"-check", "--verbose"}, "-check", "--check"},
      {{"-Help"}, "", ""},
      {{"-v"}, "", ""},
      {{"-"}, "", ""},
      {{"-help=1"}, "", ""},
  };
  for (const Case& c : cases) {
    const ProgramRequest request = Parse(c.arguments);
    EXPECT_EQ(request.unknownOption, c.unknown) << c.arguments.back();
    EXPECT_EQ(request.meantOption, c.meant) << c.arguments.back();
    EXPECT_EQ(request.kind, c.unknown.empty() ? ProgramRequest::Kind::kRead
                                              : ProgramRequest::Kind::kUsageError)
        << c.arguments.back();
  }
  EXPECT_EQ(UsageErrorText("-help", "--help"),
            "korvelt: unknown option '-help' (did you mean --help?)\n"
            "Try 'korvelt --help' for more information.\n");
}

// The warnings tell what the reading did. For /B15 the 1 is passed over, and a 5 and a blank give
// 5 bulletins per file; for /B1.5 the text .5 gives half a bulletin, and the files stay empty.
// /LOCALL is not named, since /LOCAL is found inside it, and the remark on the route is left out
// when a real /LOCAL stands beside /LOCL.
TEST(MisreadOptionWarningsTest, NamesWordsTheReadingTakesOtherwiseThanTheyLook) {
  struct Case {
    std::string_view tail;
    std::vector<std::string> warnings;
  } cases[] = {
      {"/LOCL", {"'/LOCL' is not an option (did you mean /LOCAL?); the bulletins keep the route "
                 "\" @ NLD\""}},
      {"/locl /LOCAL", {"'/LOCL' is not an option (did you mean /LOCAL?)"}},
      {"/CAL PA3GVR", {"'/CAL' is not an option (did you mean /CALL?)"}},
      {"/KALL X /LOCALL /LOKAL", {"'/KALL' is not an option (did you mean /CALL?)",
                                   "'/LOKAL' is not an option (did you mean /LOCAL?)"}},
      {"/B5", {"'/B5': /B passes over the one character after it and reads the count from the "
               "two after that, here \"\", so all bulletins go into one import file; write /B 5"}},
      {"/B15 /LOCAL", {"'/B15': /B passes over the one character after it and reads the count "
                       "from the two after that, here \"5 \", so 5 bulletins per import file; "
                       "write /B 15"}},
      {"/B1.5", {"'/B1.5': /B passes over the one character after it and reads the count from "
                 "the two after that, here \".5\", so every import file stays empty; write /B 1"}},
      {"/B 5 /B7", {"'/B7': only the first /B on the line is read, and this is not it"}},
      // Read as the options they are, or nothing like one.
      {"/CALL PA3GVR /B 05 /LOCAL /LOCALE /CALLS /BBS /BALL /LOC /C LOCL -B5 X/LOCL /B", {}},
  };
  for (const Case& c : cases) {
    const std::string text = FormCommandText(c.tail);
    EXPECT_EQ(MisreadOptionWarnings(text, SettingsOf(c.tail)), c.warnings) << "tail: " << c.tail;
  }
}

TEST(ParseArgumentsTest, BbsNamesTheOneBbsAsAWordOrAfterAnEqualsSign) {
  const struct {
    std::vector<std::string> arguments;
    // Both true means that no BBS was chosen, which also holds after a name that is refused. Of
    // two valid choices the last one counts.
    bool fbb;
    bool bpq;
    std::string unknown;
  } cases[] = {
      {{"/CALL", "PA3ABC"}, true, true, ""},
      {{"--bbs", "fbb"}, true, false, ""},
      {{"--bbs=bpq"}, false, true, ""},
      {{"--bbs=fbb", "--bbs", "bpq"}, false, true, ""},
      {{"--bbs", "FBB"}, true, true, "--bbs FBB"},
      {{"--bbs=linbpq"}, true, true, "--bbs=linbpq"},
      {{"--bbs="}, true, true, "--bbs="},
      {{"/B", "5", "--bbs"}, true, true, "--bbs"},
  };
  for (const auto& c : cases) {
    const ProgramRequest request = Parse(c.arguments);
    EXPECT_EQ(request.bbses.fbb, c.fbb) << c.arguments.back();
    EXPECT_EQ(request.bbses.bpq, c.bpq) << c.arguments.back();
    EXPECT_EQ(request.unknownOption, c.unknown) << c.arguments.back();
    EXPECT_EQ(request.kind, c.unknown.empty() ? ProgramRequest::Kind::kRead
                                              : ProgramRequest::Kind::kUsageError);
  }
  // The name is the option's, never part of the command tail: "--bbs /B" would be /B's.
  EXPECT_EQ(Parse({"/CALL", "PA3ABC", "--bbs", "fbb", "/B", "5"}).commandTail, "/CALL PA3ABC /B 5");
}

TEST(HelpTextTest, LinesHaveTheirLengthsAndAlignedEquals) {
  // One length for each help line, so this array has to grow with kHelpLines, whose size bounds
  // the loop.
  const std::size_t lengths[] = {26, 0, 27, 62, 77, 49, 55, 60, 76, 63};
  for (std::size_t i = 0; i < kHelpLines.size(); ++i) {
    EXPECT_EQ(kHelpLines[i].size(), lengths[i]) << "line " << i + 1;
  }
  // Lines are counted from 1 here. In the /B line, 8 blanks, 11 characters of option and 2 blanks
  // put the equals sign at 21.
  for (int line : {3, 4, 7, 8}) {
    EXPECT_EQ(kHelpLines[line - 1].find('='), 21u) << "line " << line;
  }
  // 0x82 is the letter é in code page 437, so these three bytes show as één on a DOS screen.
  EXPECT_EQ(kHelpLines[9].substr(41, 3), "\x82\x82n");
  EXPECT_EQ(kHelpLines[7], "        /B <aantal>  = Aantal bullentins per bestand (01-99)");
}

// Hears the plain text a streaming console sends, a line end as "\n".
class StreamRecorder : public ConsoleListener {
 public:
  void StreamText(std::string_view bytes) override { text.append(bytes); }
  void StreamLineEnd() override { text += '\n'; }
  void Bell() override { text += "<bell>"; }
  std::string text;
};

TEST(HelpTextTest, WriteHelpStreamsEachLineWithALineEnd) {
  TextConsole console;
  StreamRecorder recorder;
  console.SetListener(&recorder);
  WriteHelp(console);
  std::string expected;
  // The expected text comes from the same array, so this checks the order and the line end after
  // each line, the empty second one and the last included.
  for (std::string_view line : kHelpLines) expected.append(line).append("\n");
  EXPECT_EQ(recorder.text, expected);
}

}  // namespace
}  // namespace korvelt
