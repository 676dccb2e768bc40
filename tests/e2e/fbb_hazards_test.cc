// Hazard bulletins through the real FBB: for each, what FBB stored of it (held byte for byte),
// what that shows FBB did (ended it, dropped it, cut its title, ...), and the clean bulletin
// after it stored whole unless FBB swallowed it. One export, one import, one run of xfbbd.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/fbb_expectations.h"
#include "support/fbb_sandbox.h"
#include "support/screen_text.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

using testing::Bulletin;
using testing::Conversion;
using testing::ExportedBulletin;
using testing::ExportedBulletins;
using testing::FbbSandbox;
using testing::FbbTitle;
using testing::StoredMessage;

// What FBB does with a bulletin, as the stored messages show it.
enum class Fate {
  kWhole,           // stored as exported
  kEnds,            // stored up to a place of its body; the rest is gone
  kDrops,           // not stored
  kDuplicate,       // not stored: its BID was seen
  kTitleCut,        // stored, the title cut to 60
  kSpills,          // the title line's bytes from 80 on stored as the first body line
  kEmptyFirstLine,  // the body starts with an empty line
  kTitleLineFeed,   // the title cut at its LF, the rest the first body line
  kLineFeed,        // an LF inside a body line stored as a line end
  kForwardHeader,   // the top R: line's BID taken
  kStray,           // a stray message besides it
  kSwallows,        // a stray message that holds the next bulletin
};

struct Expected {
  std::string title;
  std::string body;
  std::string from = "PA3GVR";
  std::string bid = {};  // unchecked when empty
};

struct HazardCase {
  std::string subject;  // the title: the program takes the subject line from its 9th byte
  std::vector<std::string> body;
  Fate fate;
  std::vector<Expected> stored;        // what FBB stores of it, in order
  std::vector<Fate> alsoClaimed = {};  // what its warnings tell besides its fate
};

// What the warnings say FBB does, one phrase for each fate (under --bbs fbb, FBB alone).
std::string_view Claim(Fate fate) {
  switch (fate) {
    case Fate::kWhole:
      return {};
    case Fate::kEnds:
      return "FBB ends the bulletin here";
    case Fate::kDrops:
      return "FBB drops the bulletin";
    case Fate::kDuplicate:
      return "drops it as a duplicate";
    case Fate::kTitleCut:
      return "FBB cuts it to 60";
    case Fate::kSpills:
      return "FBB makes the title's bytes from 80 on the first body line";
    case Fate::kEmptyFirstLine:
      return "FBB starts the body with an empty line";
    case Fate::kTitleLineFeed:
      return "FBB ends it there and makes the rest the first body line";
    case Fate::kLineFeed:
      return "FBB reads it as a line end and stores the rest as a line of its own";
    case Fate::kForwardHeader:
      return "FBB takes it for a forwarding header and takes the bulletin's date and its BID";
    case Fate::kStray:
      return "as a send command and stores a stray message";
    case Fate::kSwallows:
      return "runs on into the next bulletin";
  }
  return {};
}

// The warnings about one bulletin.
std::vector<std::string> WarningsAbout(const std::string& errors, std::size_t bulletin) {
  const std::string tag = ": warning: bulletin " + std::to_string(bulletin) + ": ";
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < errors.size();) {
    const std::size_t end = errors.find('\n', at);
    const std::string line = errors.substr(at, end - at);
    if (line.find(tag) != std::string::npos) lines.push_back(line);
    at = end == std::string::npos ? errors.size() : end + 1;
  }
  return lines;
}

// Every fate claimed is told by a warning, and every warning tells one of them.
void ExpectClaims(const std::vector<std::string>& warnings, std::vector<Fate> claimed) {
  std::erase(claimed, Fate::kWhole);
  for (const Fate fate : claimed) {
    const bool told = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
      return line.find(Claim(fate)) != std::string::npos;
    });
    EXPECT_TRUE(told) << "no warning says \"" << Claim(fate) << "\"";
  }
  for (const std::string& line : warnings) {
    const bool known = std::any_of(claimed.begin(), claimed.end(), [&](Fate fate) {
      return line.find(Claim(fate)) != std::string::npos;
    });
    EXPECT_TRUE(known) << "a claim that FBB does not bear out: " << line;
  }
}

std::string Repeat(std::size_t count, char c) { return std::string(count, c); }

std::string LineFeedsAsLineEnds(std::string text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
    if (at == 0 || text[at - 1] != '\r') text.insert(at++, 1, '\r');
  }
  return text;
}

// The clean bulletin that follows each hazard.
std::string After(std::size_t index) { return "after " + std::to_string(index + 1); }
std::string AfterBody(std::size_t index) { return "clean after " + std::to_string(index + 1); }

// A stray message: from the BBS's own call, whatever the lines gave it.
Expected Stray(std::string title, std::string body) {
  return {std::move(title), std::move(body), "PI8TST"};
}

const std::string kSb = "SB dignet  @ NLD < PA3GVR\r\n";
// R:261227/0914Z: 27 December 2026, 09:14 UTC.
constexpr long long kForwardHeaderDate = 1798362840;

std::vector<HazardCase> Cases() {
  const std::string x79 = Repeat(79, 'x');
  const std::string t75 = Repeat(75, 't');
  return {
      // Body lines that end or drop the bulletin.
      {"/EX line", {"one", "/EX", "rest"}, Fate::kEnds, {{"/EX line", "one\r\n"}}},
      {"/ex now", {"one", "/ex now", "rest"}, Fate::kEnds, {{"/ex now", "one\r\n"}}},
      {"/exit", {"one", "/exit", "rest"}, Fate::kEnds, {{"/exit", "one\r\n"}}},
      {"/EX and a blank", {"one", "/EX ", "rest"}, Fate::kEnds, {{"/EX and a blank", "one\r\n"}}},
      {"/EX first", {"/EX", "rest"}, Fate::kEnds, {{"/EX first", ""}}},
      {"/AB line", {"one", "/AB", "rest"}, Fate::kDrops, {}},
      {"/abort", {"one", "/abort please", "rest"}, Fate::kDrops, {}},
      // FBB reads 79 bytes at a time; the bytes before an end are stored without a line end.
      {"/EX at 80",
       {"one", x79 + "/EX tail", "rest"},
       Fate::kEnds,
       {{"/EX at 80", "one\r\n" + x79}}},
      {"/EX at 159",
       {Repeat(158, 'y') + "/EX", "rest"},
       Fate::kEnds,
       {{"/EX at 159", Repeat(158, 'y')}}},
      {"/AB at 80", {"one", x79 + "/AB tail", "rest"}, Fate::kDrops, {}},
      // An LF inside a line is a line end to FBB, and its pieces count from there.
      {"LF in a line",
       {"abc\ndef", "rest"},
       Fate::kLineFeed,
       {{"LF in a line", "abc\r\ndef\r\nrest\r\n"}}},
      {"CR LF LF",
       {"abc", "\ndef", "rest"},
       Fate::kLineFeed,
       {{"CR LF LF", "abc\r\n\r\ndef\r\nrest\r\n"}}},
      {"LF /EX",
       {"abc\n/EX more", "rest"},
       Fate::kEnds,
       {{"LF /EX", "abc\r\n"}},
       {Fate::kLineFeed}},
      {"LF then /EX at 80",
       {"ab\n" + x79 + "/EX", "rest"},
       Fate::kEnds,
       {{"LF then /EX at 80", "ab\r\n" + x79}},
       {Fate::kLineFeed}},
      // Long lines are read in pieces but stored whole.
      {"long lines",
       {Repeat(78, 'a'), Repeat(79, 'b'), Repeat(80, 'c'), Repeat(159, 'd'), Repeat(200, 'e')},
       Fate::kWhole,
       {}},
      {"no command",
       {" /EX", "\t/AB", "/A", "/E", "x/EX", "SB ALL @ WW < X", "\x01\x7F\x9B\xC4 ok"},
       Fate::kWhole,
       {}},
      {"empty body", {}, Fate::kWhole, {}},
      // After an end FBB reads commands: a send command that is the last line before the
      // record's "/EX" makes a stray message of the next record.
      {"So long",
       {"one", "/EX", "So long"},
       Fate::kSwallows,
       {{"So long", "one\r\n"}},
       {Fate::kEnds, Fate::kStray}},
      {"sp x",
       {"one", "/EX", "sp x"},
       Fate::kSwallows,
       {{"sp x", "one\r\n"}},
       {Fate::kEnds, Fate::kStray}},
      {"So long, and more",
       {"one", "/EX", "So long", "and more"},
       Fate::kStray,
       {{"So long, and more", "one\r\n"}, Stray("and more", "")},
       {Fate::kEnds}},
      {"no send command",
       {"one", "/EX", "See you", "S", "Kind regards", "hello world", "73"},
       Fate::kEnds,
       {{"no send command", "one\r\n"}}},
      // A top R: line: its BID taken where the SB line has none, and a second one refused.
      {"R: line",
       {"R:261227/0914Z @:PI8HGL.#ZH.NLD.EU $:4711_PI8HGL", "body"},
       Fate::kForwardHeader,
       {{"R: line", "R:261227/0914Z @:PI8HGL.#ZH.NLD.EU $:4711_PI8HGL\r\nbody\r\n", "PA3GVR",
         "4711_PI8HGL"}}},
      {"R: line again", {"R:261228/1200Z $:4711_PI8HGL", "other body"}, Fate::kDuplicate, {}},
      {"R:hello", {"R:hello world", "body"}, Fate::kWhole, {}},
      {"r: lower case", {"r:261227/0914Z $:LOWER_BID", "body"}, Fate::kWhole, {}},
      {"R: second line", {"text", "R:261227/0914Z $:SECOND_BID"}, Fate::kWhole, {}},
      // Titles.
      {"61 " + Repeat(58, 't'), {"body"}, Fate::kTitleCut, {}},
      {"60 " + Repeat(57, 't') + Repeat(10, ' '), {"body"}, Fate::kWhole, {}},
      {"x" + Repeat(59, ' ') + "y", {"body"}, Fate::kTitleCut, {}},
      {"77 " + Repeat(74, 't'), {"body"}, Fate::kTitleCut, {}},
      {"78 " + Repeat(75, 't'), {"body"}, Fate::kEmptyFirstLine, {}, {Fate::kTitleCut}},
      {"79 " + Repeat(76, 't'), {"body"}, Fate::kEmptyFirstLine, {}, {Fate::kTitleCut}},
      {"83 " + t75 + "-TAIL", {"body"}, Fate::kSpills, {}, {Fate::kTitleCut}},
      {"tail /EX " + Repeat(70, 't') + "/EX x",
       {"body"},
       Fate::kEnds,
       {{"tail /EX " + Repeat(51, 't'), ""}},
       {Fate::kTitleCut, Fate::kSpills}},
      {"tail /AB " + Repeat(70, 't') + "/AB x",
       {"body"},
       Fate::kDrops,
       {},
       {Fate::kTitleCut, Fate::kSpills}},
      {"tail R: " + Repeat(71, 't') + "R:261227/0914Z $:TITLE_RBID",
       {"body"},
       Fate::kForwardHeader,
       {{"tail R: " + Repeat(52, 't'), "R:261227/0914Z $:TITLE_RBID\r\nbody\r\n", "PA3GVR",
         "TITLE_RBID"}},
       {Fate::kTitleCut, Fate::kSpills}},
      {"LF in the\nsubject", {"body"}, Fate::kTitleLineFeed, {}},
      {"LF /EX in the subject\n/EX",
       {"body"},
       Fate::kEnds,
       {{"LF /EX in the subject", ""}},
       {Fate::kTitleLineFeed}},
      {"    ", {"blank title"}, Fate::kWhole, {}},
      {"tab \t and \x80\xFF", {"body"}, Fate::kWhole, {}},
  };
}

bool IsLost(Fate fate) { return fate == Fate::kDrops || fate == Fate::kDuplicate; }

/// What FBB stores of a bulletin of the given fate, where it follows from the export alone.
std::vector<Expected> Derived(const HazardCase& hazard, const ExportedBulletin& exported) {
  if (!hazard.stored.empty() || IsLost(hazard.fate)) return hazard.stored;
  const std::string& title = exported.title;
  switch (hazard.fate) {
    case Fate::kWhole:
    case Fate::kTitleCut:
      return {{FbbTitle(title), exported.body}};
    case Fate::kEmptyFirstLine:
      return {{FbbTitle(title), "\r\n" + exported.body}};
    case Fate::kSpills:
      return {{FbbTitle(title.substr(0, 79)), title.substr(79) + "\r\n" + exported.body}};
    case Fate::kTitleLineFeed: {
      const std::size_t lineFeed = title.find('\n');
      return {{title.substr(0, lineFeed), title.substr(lineFeed + 1) + "\r\n" + exported.body}};
    }
    default:
      ADD_FAILURE() << "no stored messages given for " << title;
      return {};
  }
}

/// Whether the messages FBB stored of a bulletin show its fate: the claim held against the
/// export, independently of the literal expectations.
void ExpectFateShown(Fate fate, const ExportedBulletin& exported,
                     const std::vector<StoredMessage>& stored) {
  const std::string body = LineFeedsAsLineEnds(exported.body);
  const std::string trimmed = exported.title.substr(0, exported.title.find_last_not_of(' ') + 1);
  if (IsLost(fate)) {
    EXPECT_TRUE(stored.empty());
    return;
  }
  ASSERT_FALSE(stored.empty());
  const StoredMessage& own = stored.front();
  switch (fate) {
    case Fate::kWhole:
      EXPECT_EQ(own.title, trimmed);
      EXPECT_EQ(own.body, exported.body);
      EXPECT_TRUE(own.DatedWhenStored()) << "a date taken from the bulletin: " << own.date;
      break;
    case Fate::kEnds:
    case Fate::kStray:
    case Fate::kSwallows:
      EXPECT_LT(own.body.size(), body.size());
      EXPECT_TRUE(body.starts_with(own.body)) << own.body;
      break;
    case Fate::kTitleCut:
      EXPECT_LT(own.title.size(), trimmed.size());
      EXPECT_EQ(own.title.size(), 60u);
      EXPECT_TRUE(trimmed.starts_with(own.title));
      EXPECT_EQ(own.body, exported.body);
      break;
    case Fate::kSpills:
    case Fate::kForwardHeader:
      if (fate == Fate::kSpills || exported.title.size() >= 80) {
        EXPECT_EQ(own.body, exported.title.substr(79) + "\r\n" + exported.body);
      } else {
        EXPECT_EQ(own.body, exported.body);
      }
      if (fate == Fate::kForwardHeader) {
        EXPECT_EQ(own.date, kForwardHeaderDate);
        const std::size_t field = own.body.find("$:");
        ASSERT_NE(field, std::string::npos);
        EXPECT_EQ(own.bid,
                  own.body.substr(field + 2, own.body.find_first_of(" \r", field) - field - 2));
      }
      break;
    case Fate::kEmptyFirstLine:
      EXPECT_EQ(own.body, "\r\n" + exported.body);
      break;
    case Fate::kTitleLineFeed:
      EXPECT_EQ(own.title + "\n" + own.body.substr(0, own.body.find("\r\n")), exported.title);
      break;
    case Fate::kLineFeed:
      EXPECT_NE(own.body, exported.body);
      EXPECT_EQ(own.body, body);
      break;
    case Fate::kDrops:
    case Fate::kDuplicate:
      break;
  }
  if (fate == Fate::kStray || fate == Fate::kSwallows) {
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].from, "PI8TST");
    EXPECT_NE(stored[1].type, "B");
  } else {
    EXPECT_EQ(stored.size(), 1u);
  }
}

// The call sign holds for every bulletin of a run: one run each, one bulletin.
struct SenderCase {
  std::vector<std::string> arguments;
  const char* stored;           // the sender FBB stores; nullptr: FBB refuses the bulletin
  const char* claim = nullptr;  // what the call sign's warning says; nullptr: no warning
};

const SenderCase kSenders[] = {
    {{}, "NOCALL", "goes out from NOCALL"},
    {{"/CALL", "PA3-5"}, "PA3-5"},
    {{"/CALL", "PA3/P"}, "PA3/P"},
    {{"/CALL", "123456"}, "123456"},
    {{"/CALL", "pa3gvr"}, "PA3GVR"},
    {{"/CALL", "PA3GVR-5"}, "PA3GVR", "goes out without the SSID"},  // /CALL takes six
    {{"/CALL"}, "PI8TST", "FBB stores the BBS's own call"},
    {{"/CALL", "PA.3"}, nullptr, "FBB refuses every bulletin"},
    {{"/CALL", "PA 3"}, nullptr, "FBB refuses every bulletin"},
    {{"/CALL",
      "PA\x01"
      "3"},
     nullptr,
     "FBB refuses every bulletin"},
    {{"/CALL", "PA3\x01"}, "PA3"},  // a control byte at an end is passed over
};

// Runs of their own: --bid, whose BIDs a repeated bulletin repeats, and an export with lines
// before its first bulletin.
const std::string kBidExport =
    Bulletin("repeated", {"first text"}) + Bulletin("repeated", {"second text"}) +
    Bulletin("R: under --bid", {"R:261227/0914Z $:SAME_RBID", "a"}) +
    Bulletin("R: under --bid again", {"R:261227/0914Z $:SAME_RBID", "b"});
const std::string kLinesBefore =
    "a line before\r\nand another\r\n" + Bulletin("after lone /EX", {"text"});

TEST(FbbHazardsTest, StoresEachHazardAsTheTableSays) {
  KORVELT_REQUIRE_FBB();
  const std::vector<HazardCase> cases = Cases();
  std::string exportBytes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    exportBytes += Bulletin(cases[i].subject, cases[i].body);
    exportBytes += Bulletin(After(i), {AfterBody(i)});
  }
  std::vector<std::unique_ptr<Conversion>> conversions;
  conversions.push_back(std::make_unique<Conversion>(
      exportBytes, std::vector<std::string>{"--bbs", "fbb", "/CALL", "PA3GVR"}));
  for (const SenderCase& sender : kSenders) {
    std::vector<std::string> arguments{"--bbs", "fbb"};
    arguments.insert(arguments.end(), sender.arguments.begin(), sender.arguments.end());
    conversions.push_back(std::make_unique<Conversion>(
        Bulletin("sender " + std::to_string(conversions.size()), {"text"}), arguments));
  }
  conversions.push_back(std::make_unique<Conversion>(
      kBidExport, std::vector<std::string>{"--bbs", "fbb", "--bid", "/CALL", "PA3GVR"}));
  conversions.push_back(std::make_unique<Conversion>(
      kLinesBefore, std::vector<std::string>{"--bbs", "fbb", "/CALL", "PA3GVR"}));
  std::vector<std::filesystem::path> files;
  for (const auto& conversion : conversions) {
    ASSERT_EQ(conversion->result().status, 0) << conversion->result().errors;
    files.insert(files.end(), conversion->files().begin(), conversion->files().end());
  }
  FbbSandbox bbs;
  bbs.Import(files);
  const std::vector<StoredMessage> stored = bbs.Messages();

  // The export read by rules of its own, where no hazard is; its LFs are no line ends here.
  std::vector<ExportedBulletin> exported;
  for (const HazardCase& hazard : cases) {
    ExportedBulletin bulletin{hazard.subject, {}};
    for (const std::string& line : hazard.body) bulletin.body += line + "\r\n";
    exported.push_back(std::move(bulletin));
  }

  std::size_t next = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i + 1) + " \"" + cases[i].subject + "\"");
    std::vector<Expected> expected = Derived(cases[i], exported[i]);
    if (cases[i].fate == Fate::kSwallows) {
      expected.push_back(Stray("/EX", kSb + After(i) + "\r\n" + AfterBody(i) + "\r\n"));
    }
    std::vector<StoredMessage> own;
    for (const Expected& message : expected) {
      ASSERT_LT(next, stored.size()) << bbs.Log();
      const StoredMessage& actual = stored[next++];
      EXPECT_EQ(actual.title, message.title);
      EXPECT_EQ(actual.body, message.body);
      EXPECT_EQ(actual.from, message.from);
      if (!message.bid.empty()) {
        EXPECT_EQ(actual.bid, message.bid);
      }
      own.push_back(actual);
    }
    ExpectFateShown(cases[i].fate, exported[i], own);
    std::vector<Fate> claimed = cases[i].alsoClaimed;
    claimed.push_back(cases[i].fate);
    const std::string& errors = conversions[0]->result().errors;
    ExpectClaims(WarningsAbout(errors, 2 * i + 1), claimed);
    const std::vector<std::string> afterWarnings = WarningsAbout(errors, 2 * i + 2);
    if (cases[i].fate == Fate::kSwallows) {
      ASSERT_EQ(afterWarnings.size(), 1u);
      EXPECT_NE(afterWarnings[0].find("FBB stores this bulletin inside the stray message"),
                std::string::npos);
      continue;
    }
    EXPECT_EQ(afterWarnings, std::vector<std::string>{});
    ASSERT_LT(next, stored.size());
    const StoredMessage& after = stored[next++];
    EXPECT_EQ(after.title, After(i));
    EXPECT_EQ(after.body, AfterBody(i) + "\r\n");
    if (HasFatalFailure()) return;
  }

  for (std::size_t i = 0; i < std::size(kSenders); ++i) {
    SCOPED_TRACE("sender case " + std::to_string(i + 1));
    const std::string& errors = conversions[i + 1]->result().errors;
    if (kSenders[i].claim == nullptr) {
      EXPECT_EQ(errors, "") << "a claim that FBB does not bear out";
    } else {
      EXPECT_NE(errors.find(kSenders[i].claim), std::string::npos) << errors;
    }
    if (kSenders[i].stored == nullptr) continue;
    ASSERT_LT(next, stored.size());
    EXPECT_EQ(stored[next].title, "sender " + std::to_string(i + 1));
    EXPECT_EQ(stored[next++].from, kSenders[i].stored);
  }
  // The repeated bulletin's BID is refused; BIDs of top R: lines are not taken under --bid.
  const Conversion& withBid = *conversions[std::size(kSenders) + 1];
  const std::vector<std::string> bids = withBid.Bids();
  ASSERT_EQ(bids.size(), 4u);
  EXPECT_EQ(bids[1], bids[0]);
  EXPECT_NE(withBid.result().errors.find("bulletin 2: its marker and header lines repeat those "
                                         "of bulletin 1, so --bid gives it the same BID; FBB "
                                         "refuses it as a duplicate"),
            std::string::npos)
      << withBid.result().errors;
  for (const std::size_t kept : {0, 2, 3}) {
    ASSERT_LT(next, stored.size());
    EXPECT_EQ(stored[next].title, ExportedBulletins(kBidExport)[kept].title);
    if (kept == 0) {
      EXPECT_TRUE(stored[next].DatedWhenStored()) << stored[next].date;
    } else {
      EXPECT_EQ(stored[next].date, kForwardHeaderDate);
    }
    EXPECT_EQ(stored[next++].bid, bids[kept]);
  }
  for (const std::size_t dated : {3, 4}) {
    const std::vector<std::string> warnings = WarningsAbout(withBid.result().errors, dated);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("FBB takes it for a forwarding header and takes the bulletin's "
                               "date from it"),
              std::string::npos);
  }
  // The lone "/EX" records of the lines before the first bulletin store nothing.
  EXPECT_NE(conversions.back()->result().errors.find("which FBB passes over"), std::string::npos);
  ASSERT_LT(next, stored.size());
  EXPECT_EQ(stored[next++].title, "after lone /EX");
  EXPECT_EQ(next, stored.size());
}

}  // namespace
}  // namespace korvelt

namespace korvelt {
namespace {

// A record of an import file: the title line and the body lines, each with CR LF.
struct Record {
  std::string title;
  std::string body;
};

std::vector<Record> Records(const std::string& import) {
  std::vector<Record> records;
  for (std::size_t at = 0; at < import.size();) {
    const std::size_t end = import.find("\r\n/EX\r\n", at);
    const std::string record = import.substr(at, end - at + 2);
    const std::size_t title = record.find("\r\n") + 2;
    const std::size_t body = record.find("\r\n", title) + 2;
    records.push_back({record.substr(title, body - 2 - title), record.substr(body)});
    at = end + 7;
  }
  return records;
}

// Every bulletin of the hazard table, mended, reaches FBB whole: FBB stores each record as it
// stands, and the records differ from the export only where a "mended:" warning says so (the
// literal files of MendTest hold that).
TEST(FbbHazardsTest, StoresEveryBulletinOfAMendedFileWhole) {
  KORVELT_REQUIRE_FBB();
  const std::vector<HazardCase> cases = Cases();
  std::string exportBytes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    exportBytes += Bulletin(cases[i].subject, cases[i].body);
    exportBytes += Bulletin(After(i), {AfterBody(i)});
  }
  const Conversion conversion(exportBytes, {"--mend", "/CALL", "PA3GVR"});
  ASSERT_EQ(conversion.result().status, 0) << conversion.result().errors;
  ASSERT_EQ(conversion.files().size(), 1u);
  const std::vector<Record> records = Records(testing::ReadFile(conversion.files()[0]));
  ASSERT_EQ(records.size(), 2 * cases.size());

  FbbSandbox bbs;
  bbs.Import(conversion.files());
  const std::vector<StoredMessage> stored = bbs.Messages();
  ASSERT_EQ(stored.size(), records.size()) << bbs.Log();
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1) + " \"" + records[i].title + "\"");
    EXPECT_EQ(stored[i].type, "B");
    EXPECT_EQ(stored[i].from, "PA3GVR");
    // FBB drops a title's trailing blanks, which no BBS shows.
    EXPECT_EQ(stored[i].title, FbbTitle(records[i].title));
    EXPECT_EQ(stored[i].body, records[i].body);
    EXPECT_TRUE(stored[i].DatedWhenStored()) << "a date taken from the bulletin: " << stored[i].date;
    EXPECT_EQ(stored[i].bid, std::to_string(stored[i].number) + "_PI8TST");
  }
}

}  // namespace
}  // namespace korvelt
