#include "conversion/bbs_hazards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelt {
namespace {

TEST(BbsHazardsTest, CommandsAndWords) {
  EXPECT_TRUE(StartsWithCommand("/ex now", "/EX"));
  EXPECT_TRUE(StartsWithCommand("/Ab", "/AB"));
  EXPECT_FALSE(StartsWithCommand(" /EX", "/EX"));
  EXPECT_FALSE(StartsWithCommand("/E", "/EX"));

  EXPECT_TRUE(IsExactEnd("/eX"));
  EXPECT_FALSE(IsExactEnd("/EX "));
  EXPECT_FALSE(IsExactEnd("/EXIT"));

  // As FBB's import took them after the end of a message (xfbbd 7.0.11).
  for (const char* send : {"So long", "so long", "S ALL", "St x", "SP PA3GVR", "Sa  b"}) {
    EXPECT_TRUE(FbbStartsLikeSend(send)) << send;
  }
  for (const char* other : {"S", "SB", "Send me", "SBALL", "Sa ", "hello world", ""}) {
    EXPECT_FALSE(FbbStartsLikeSend(other)) << other;
  }

  EXPECT_EQ(BpqWords(""), 0);
  EXPECT_EQ(BpqWords("   "), 0);
  EXPECT_EQ(BpqWords(" hello "), 1);
  EXPECT_EQ(BpqWords("two  words"), 2);
  EXPECT_EQ(BpqWords("a b c d e"), 3);

  EXPECT_EQ(FbbTitleLength("title   "), 5u);
  EXPECT_EQ(FbbTitleLength("   "), 0u);
}

TEST(BbsHazardsTest, Senders) {
  const struct {
    const char* call;
    SenderFate fbb;
    SenderFate bpq;
    const char* bpqStored;
  } cases[] = {
      {"PA3GVR", SenderFate::kStored, SenderFate::kStored, "PA3GVR"},
      {"PA3GV ", SenderFate::kStored, SenderFate::kStored, "PA3GV"},
      {" PA3GV", SenderFate::kStored, SenderFate::kStored, "PA3GV"},
      {"", SenderFate::kChanged, SenderFate::kChanged, "IMPORT"},
      {"W1AW /", SenderFate::kRefused, SenderFate::kRefused, ""},
      {"PA3.AB", SenderFate::kRefused, SenderFate::kStored, "PA3.AB"},
      {"AB\x7F" "CD", SenderFate::kRefused, SenderFate::kStored, "AB\x7F" "CD"},
      // FBB passes over control bytes at the ends as it does blanks.
      {"\x01PA3", SenderFate::kStored, SenderFate::kStored, "\x01PA3"},
      {"PA3\x7F", SenderFate::kStored, SenderFate::kStored, "PA3\x7F"},
      {"PA3G-5", SenderFate::kStored, SenderFate::kChanged, "PA3G"},
      {"NOCALL", SenderFate::kStored, SenderFate::kHeld, "NOCALL"},
      {"123456", SenderFate::kStored, SenderFate::kHeld, "123456"},
      {"P\xC4" "3GVR", SenderFate::kStored, SenderFate::kStored, "P\xC4" "3GVR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FbbSender(c.call).fate, c.fbb) << c.call;
    const SenderReading bpq = BpqSender(c.call);
    EXPECT_EQ(bpq.fate, c.bpq) << c.call;
    if (bpq.fate != SenderFate::kRefused) {
      EXPECT_EQ(bpq.stored, c.bpqStored) << c.call;
    }
  }
  EXPECT_EQ(FbbSender("").stored, "the BBS's own call");
  EXPECT_EQ(FbbSender("\x01PA3 ").stored, "PA3");
}

TEST(BbsHazardsTest, ForwardHeaders) {
  // 2027-01-02 12:00 UTC.
  constexpr std::int64_t kNow = 1798891200;
  EXPECT_FALSE(BpqHoldsForDate("R:270102/1200Z @:PI8ABC", kNow));
  EXPECT_FALSE(BpqHoldsForDate("R:261204/1200Z", kNow));  // 29 days before
  EXPECT_TRUE(BpqHoldsForDate("R:261202/1200Z", kNow));   // 31 days before
  EXPECT_FALSE(BpqHoldsForDate("R:270108/1200Z", kNow));  // 6 days ahead
  EXPECT_TRUE(BpqHoldsForDate("R:270110/1200Z", kNow));   // 8 days ahead
  EXPECT_TRUE(BpqHoldsForDate("R:hello world", kNow));
  EXPECT_TRUE(BpqHoldsForDate("R:271302/1200Z", kNow));
  EXPECT_TRUE(BpqHoldsForDate("R:270102", kNow));
  EXPECT_EQ(ForwardHeaderDate("R:000102/0000Z"), std::int64_t{946771200});  // 2000-01-02
  EXPECT_EQ(ForwardHeaderDate("R:hello world"), std::nullopt);

  EXPECT_EQ(ForwardHeaderBid("R:270101/1200Z @:PI8ABC.NLD.EU $:MYBID01 more"), "MYBID01");
  EXPECT_EQ(ForwardHeaderBid("R:270101/1200Z $:END"), "END");
  EXPECT_EQ(ForwardHeaderBid("R:270101/1200Z @:PI8ABC"), "");
}

// What one reading tells, as "<hazard> <line>:<byte>".
class Recorder : public HazardSink {
 public:
  void Met(const HazardMet& met) override {
    told.push_back(std::to_string(static_cast<int>(met.hazard)) + " " + std::to_string(met.line) +
                   ":" + std::to_string(met.at));
  }
  std::vector<std::string> told;
};

std::string Told(Hazard hazard, std::uint64_t line, std::size_t at = 0) {
  return std::to_string(static_cast<int>(hazard)) + " " + std::to_string(line) + ":" +
         std::to_string(at);
}

// One bulletin: title at line 1, body lines from 2 on, then its "/EX".
std::vector<std::string> Read(Bbs bbs, const std::vector<std::vector<std::string>>& bulletins,
                              std::vector<bool>* recorded = nullptr) {
  Recorder recorder;
  BbsReading reading(bbs, recorder);
  reading.BeginFile();
  std::uint64_t line = 0;
  for (const auto& bulletin : bulletins) {
    const bool found = reading.Record(bulletin[0], ++line, false);
    if (recorded != nullptr) recorded->push_back(found);
    for (std::size_t i = 1; i < bulletin.size(); ++i) reading.BodyLine(bulletin[i], ++line);
    reading.EndLine(line);
  }
  return recorder.told;
}

TEST(BbsHazardsTest, FbbReadsPiecesAndWhatFollowsAnEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", "a", "b"}}), V{});
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", "a", "/ex now", "x"}}), V{Told(Hazard::kEnds, 3)});
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", std::string(79, 'y') + "/AB"}}), V{Told(Hazard::kDrops, 2, 79)});
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", std::string(78, 'y') + "/EX"}}), V{});
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", "x\n/EX"}}),
            (V{Told(Hazard::kLineFeed, 2, 1), Told(Hazard::kEnds, 2, 2)}));
  // "So long" after the end: a stray message; as the last line, the record's "/EX" is its
  // title and the next bulletin goes into its body.
  std::vector<bool> recorded;
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", "a", "/EX", "So long"}, {"U", "b"}, {"V", "c"}}, &recorded),
            (V{Told(Hazard::kEnds, 3), Told(Hazard::kStray, 4), Told(Hazard::kSwallows, 4)}));
  EXPECT_EQ(recorded, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", "a", "/EX", "So long", "title", "body"}, {"U", "b"}}),
            (V{Told(Hazard::kEnds, 3), Told(Hazard::kStray, 4)}));
  // Titles: cut, spilled from byte 80 on, an empty line after 78 or 79 bytes, cut at an LF.
  EXPECT_EQ(Read(Bbs::kFbb, {{std::string(60, 't') + "   ", "a"}}), V{});
  EXPECT_EQ(Read(Bbs::kFbb, {{std::string(61, 't'), "a"}}), V{Told(Hazard::kTitleCut, 1)});
  EXPECT_EQ(Read(Bbs::kFbb, {{std::string(78, ' '), "a"}}), V{Told(Hazard::kTitleEmptyLine, 1, 78)});
  EXPECT_EQ(Read(Bbs::kFbb, {{std::string(79, 't') + "/EX", "a"}}),
            (V{Told(Hazard::kTitleCut, 1), Told(Hazard::kTitleSpills, 1, 79),
               Told(Hazard::kEnds, 1, 79)}));
  EXPECT_EQ(Read(Bbs::kFbb, {{"T\nR:x", "a"}}),
            (V{Told(Hazard::kTitleLineFeed, 1, 1), Told(Hazard::kForwardHeader, 1, 2)}));
  // Only the top line is a forwarding header; an empty body is stored.
  EXPECT_EQ(Read(Bbs::kFbb, {{"T", "a", "R:x"}, {"U"}}), V{});
}

TEST(BbsHazardsTest, BpqReadsWholeLinesAndWhatFollowsAnEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Read(Bbs::kBpq, {{"T", "a", "/ex now", std::string(79, 'y') + "/EX"}}), V{});
  // One word after the end stops the file; nothing after it is read.
  EXPECT_EQ(Read(Bbs::kBpq, {{"T", "a", "/EX", "hello"}, {"U", "/EX", "x"}}),
            (V{Told(Hazard::kEnds, 3), Told(Hazard::kStopsImport, 4)}));
  // The record's own "/EX" is such a word.
  EXPECT_EQ(Read(Bbs::kBpq, {{"T", "a", "/EX"}}),
            (V{Told(Hazard::kEnds, 3), Told(Hazard::kStopsImport, 3)}));
  // Two words: a stray message, which crashes BPQ without a body line.
  EXPECT_EQ(Read(Bbs::kBpq, {{"T", "a", "/EX", "two words", "title", "body"}, {"U", "b"}}),
            (V{Told(Hazard::kEnds, 3), Told(Hazard::kStray, 4)}));
  EXPECT_EQ(Read(Bbs::kBpq, {{"T", "a", "/EX", "two words"}}),
            (V{Told(Hazard::kEnds, 3), Told(Hazard::kStray, 4), Told(Hazard::kCrashes, 4)}));
  // Three words: passed over to the next "/EX", the record's own; the next bulletin is read.
  EXPECT_EQ(Read(Bbs::kBpq, {{"T", "a", "/EX", "a b c", "d"}, {"U", "/EX"}}),
            (V{Told(Hazard::kEnds, 3), Told(Hazard::kSkips, 4), Told(Hazard::kEnds, 7),
               Told(Hazard::kCrashes, 7)}));
  // An empty body, or an exact "/EX" first, crashes it; an LF starts a line.
  EXPECT_EQ(Read(Bbs::kBpq, {{"T"}}), V{Told(Hazard::kCrashes, 1)});
  EXPECT_EQ(Read(Bbs::kBpq, {{"T", "x\n/eX", "y z w"}}),
            (V{Told(Hazard::kLineFeed, 2, 1), Told(Hazard::kEnds, 2, 2), Told(Hazard::kSkips, 3)}));
  // Titles are cut at 60 whatever their length, and at an LF; nothing spills.
  EXPECT_EQ(Read(Bbs::kBpq, {{std::string(90, 't'), "a"}}), V{Told(Hazard::kTitleCut, 1)});
  EXPECT_EQ(Read(Bbs::kBpq, {{std::string(78, ' '), "a"}}), V{});
}

TEST(BbsHazardsTest, ALoneEndRecordStopsBpqAndNotFbb) {
  for (const Bbs bbs : kBbses) {
    Recorder recorder;
    BbsReading reading(bbs, recorder);
    reading.BeginFile();
    reading.EndLine(1);
    EXPECT_EQ(reading.Record("T", 2, true), bbs == Bbs::kFbb);
    EXPECT_EQ(reading.stopped(), bbs == Bbs::kBpq);
    // A new file is read afresh.
    reading.BeginFile();
    EXPECT_TRUE(reading.Record("T", 3, true));
  }
}

}  // namespace
}  // namespace korvelt
