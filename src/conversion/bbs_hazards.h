// How each BBS reads an import record, as its own import code does, and what of a bulletin it
// keeps: the one place for these rules, read by the warnings. FBB reads the file in pieces of
// at most 79 bytes, ended by an LF or by the 79th byte; BPQ reads whole lines, ended by an LF.
// Both take a line or piece starting with a command for that command; after the end of a
// message, both read what follows as commands until the next message begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvelt {

enum class Bbs { kFbb, kBpq };
inline constexpr Bbs kBbses[] = {Bbs::kFbb, Bbs::kBpq};
inline constexpr std::string_view BbsName(Bbs bbs) { return bbs == Bbs::kFbb ? "FBB" : "BPQ"; }

/// The BBSes that the warnings and --check speak of: both unless --bbs names one.
struct BbsChoice {
  bool fbb = true;
  bool bpq = true;
  bool Includes(Bbs bbs) const { return bbs == Bbs::kFbb ? fbb : bpq; }
  bool both() const { return fbb && bpq; }
};

inline constexpr std::size_t kLongestTitle = 60;
inline constexpr std::size_t kFbbPieceLength = 79;
/// A UTF-8 byte-order mark, which a text editor may put before the export's first line.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// True when text starts with command ("/EX", "/AB") in any letter case.
bool StartsWithCommand(std::string_view text, std::string_view command);
/// BPQ's end of a message: a line that is "/EX" in any letter case, nothing more.
bool IsExactEnd(std::string_view line);
/// FBB's send command: "S", one more character or none, a blank and a word ("So long", "S ALL").
bool FbbStartsLikeSend(std::string_view piece);
/// The words of a line as BPQ splits it, counted up to three.
int BpqWords(std::string_view line);
/// The date of an "R:" line ("R:YYMMDD/HHMM..."), in seconds since 1970; nothing when it
/// cannot be read. FBB takes a date only where it can read one.
std::optional<std::int64_t> ForwardHeaderDate(std::string_view forwardHeader);
/// BPQ dates a message by a top "R:" line and holds it ("Message too old") when the date is
/// more than 30 days before now, more than 7 days after it, or cannot be read; now in seconds
/// since 1970.
bool BpqHoldsForDate(std::string_view forwardHeader, std::int64_t now);
/// The BID of an "R:" line's "$:" field, which FBB takes when the SB line has none; empty
/// when it has no such field.
std::string_view ForwardHeaderBid(std::string_view forwardHeader);
/// A title as FBB keeps it: without its trailing blanks, cut to 60.
std::size_t FbbTitleLength(std::string_view titlePiece);

/// What a BBS makes of the sender of an SB line.
enum class SenderFate { kStored, kChanged, kHeld, kRefused };
struct SenderReading {
  SenderFate fate = SenderFate::kStored;
  std::string stored;  // the sender it stores, where it stores one
};
/// FBB passes over blanks and control bytes around the call, stores an empty one as the BBS's
/// own call, and refuses one that holds a blank, ".", a control byte, or more than six
/// characters.
SenderReading FbbSender(std::string_view call);
/// BPQ passes over blanks around the call, stores an empty one as IMPORT, refuses one that
/// holds a blank ("Invalid Format"), strips an SSID, cuts to six, and holds NOCALL and a call
/// of digits only ("Probable Invalid From Call").
SenderReading BpqSender(std::string_view call);
SenderReading ReadSender(Bbs bbs, std::string_view call);

/// What a BBS does at one place of a record.
enum class Hazard {
  kEnds,          // a body line or piece ends the bulletin; what follows is read as commands
  kDrops,         // FBB: "/AB" drops the bulletin
  kStray,         // a line after the end starts a stray message
  kSwallows,      // FBB: the stray message takes the next bulletin in
  kStopsImport,   // BPQ: a command of one word ("Bad Import Line"); nothing more of the file
  kCrashes,       // BPQ: a message with no body; the BBS process ends
  kSkips,         // BPQ: a command of three words or more ("Invalid Format"), skipped to "/EX"
  kTitleCut,      // more than 60 characters kept of the title
  kTitleSpills,   // FBB: the title line's bytes from 80 on become the first body line
  kTitleEmptyLine,  // FBB: a title line of 78 or 79 bytes leaves an empty first body line
  kTitleLineFeed,   // an LF ends the title there; what follows becomes the first body line
  kLineFeed,      // an LF inside a body line starts a new line
  kForwardHeader, // a top "R:" line
};

/// Whether a hazard makes the bulletin miss the BBS, or only stores it changed.
enum class Harm { kLost, kChanged };

/// Where one BBS's reading of the records met something.
struct HazardMet {
  Bbs bbs;
  Hazard hazard;
  Harm harm;
  std::uint64_t line;        // of the export
  std::size_t at = 0;        // byte of the line, from 0, where it starts
  bool afterLineFeed = false;  // at the start of a piece that follows an LF inside the line
  std::string_view text;     // the line or piece from there on
  bool inStray = false;      // met in a stray message
};

class HazardSink {
 public:
  virtual ~HazardSink() = default;
  virtual void Met(const HazardMet& met) = 0;
};

/// One BBS reading the records of one import file as its import code does, fed with what the
/// transfer writes.
class BbsReading {
 public:
  BbsReading(Bbs bbs, HazardSink& sink) : bbs_(bbs), sink_(sink) {}

  Bbs bbs() const { return bbs_; }
  /// A new import file: the BBS starts it reading commands.
  void BeginFile() { state_ = State::kCommands; }
  /// The SB line and the title line, at the export's subject line. False when the BBS reads
  /// them as part of something else (a message or a skip under way), or reads nothing more.
  /// plainTitle: it holds no LF and no more than 60 bytes, which is nothing to a BBS.
  bool Record(std::string_view title, std::uint64_t line, bool plainTitle) {
    if (plainTitle && state_ == State::kCommands) {
      state_ = State::kBody;
      bodyEmpty_ = true;
      atBodyTop_ = true;
      return true;
    }
    return RecordSlowly(title, line);
  }
  /// A body line as it stands in the export.
  void BodyLine(std::string_view line, std::uint64_t number);
  /// Whole body lines, each ended by CR LF; none holds an LF or '/' where a piece starts.
  void PlainLines(std::string_view lines, std::uint64_t firstLine) {
    // In a body only its first line can matter, and only for its start: a plain line holds
    // no LF and no '/' where a piece starts.
    if (state_ != State::kBody) return PlainLinesSlowly(lines, firstLine);
    if (!atBodyTop_) return;
    atBodyTop_ = false;
    bodyEmpty_ = false;
    if (lines.starts_with("R:")) Tell(Hazard::kForwardHeader, Harm::kChanged, firstLine, 0, false, lines.substr(0, lines.find("\r\n")));
  }
  /// The record's "/EX"; lone: a record of nothing else.
  void EndLine(std::uint64_t line) {
    // The common end: the record's "/EX" after a body that has a line.
    if (state_ == State::kBody && !bodyEmpty_) {
      state_ = State::kCommands;
      return;
    }
    EndLineSlowly(line);
  }

  /// Where the reading stands in the ordinary course of records: between them, at the top of
  /// a body, or in a body that has a line; kOther anywhere else. A caller that follows several
  /// readings through the ordinary course can leave them alone there and Resume them after.
  enum class Course { kOther, kBetween, kTop, kInBody };
  Course course() const {
    if (state_ == State::kCommands) return Course::kBetween;
    if (state_ != State::kBody) return Course::kOther;
    if (atBodyTop_ && bodyEmpty_) return Course::kTop;
    return !atBodyTop_ && !bodyEmpty_ ? Course::kInBody : Course::kOther;
  }
  void Resume(Course course) {
    if (course == Course::kOther) return;
    state_ = course == Course::kBetween ? State::kCommands : State::kBody;
    atBodyTop_ = course == Course::kTop;
    bodyEmpty_ = course == Course::kTop;
  }

  /// The BBS imports nothing more of this file (BPQ stopped or crashed).
  bool stopped() const { return state_ == State::kStopped; }
  /// The last line was read as a line of a bulletin's body.
  bool readsBody() const { return state_ == State::kBody; }
  /// The last line was read as a command that starts nothing, or ended a message.
  bool readsCommands() const { return state_ == State::kCommands; }

 private:
  enum class State {
    kCommands,   // between messages
    kBody,       // in a message's body
    kStrayTitle, // after a stray send command
    kStrayBody,
    kSkipping,   // BPQ: to the next "/EX"
    kStopped,
  };

  bool RecordSlowly(std::string_view title, std::uint64_t line);
  void PlainLinesSlowly(std::string_view lines, std::uint64_t firstLine);
  void EndLineSlowly(std::uint64_t line);
  /// One line (FBB: one piece) as the BBS reads it; own: of a bulletin's body, not written by
  /// the record itself.
  void Read(std::string_view text, std::uint64_t line, std::size_t at, bool afterLineFeed,
            bool own);
  /// A line of the export split at its LFs and, for FBB, into pieces.
  void ReadLine(std::string_view text, std::uint64_t line, std::size_t from, bool afterLineFeed);
  void Tell(Hazard hazard, Harm harm, std::uint64_t line, std::size_t at, bool afterLineFeed,
            std::string_view text, bool inStray = false);

  Bbs bbs_;
  HazardSink& sink_;
  State state_ = State::kCommands;
  bool bodyEmpty_ = true;      // of the message being read
  bool atBodyTop_ = false;     // of a bulletin's own body
};

}  // namespace korvelt
