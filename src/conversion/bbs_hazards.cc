/*
 * Follows how each of two BBSes reads an import file and tells a sink where that reading harms a
 * bulletin. The free functions judge single lines, calls and dates, while BbsReading holds the
 * state. Its calls must come in the order of the file, since what a line means depends on the
 * state_, bodyEmpty_ and atBodyTop_ that earlier lines left. Cases the inline quick paths in the
 * header don't settle come here: ReadLine cuts a line at its LFs and, for FBB, into pieces, and
 * Read takes each part, tells its hazards and moves state_ on.
 */
#include "conversion/bbs_hazards.h"

#include "common/byte_rules.h"
#include "conversion/import_record.h"

namespace korvelt {

// Only text is folded to upper case, so command must be given in capitals or its letters can't
// match.
bool StartsWithCommand(std::string_view text, std::string_view command) {
  if (text.size() < command.size()) return false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (AsciiUpper(text[i]) != command[i]) return false;
  }
  return true;
}

bool IsExactEnd(std::string_view line) {
  return line.size() == kEndLine.size() && StartsWithCommand(line, kEndLine);
}

bool FbbStartsLikeSend(std::string_view piece) {
  if (piece.empty() || AsciiUpper(piece[0]) != 'S') return false;
  std::size_t at = 1;
  // The one optional character: in "S ALL" the blank is at 1 already, in "So long" at moves to 2,
  // and "Sold out" fails next because 'l' stands where the blank must be.
  if (at < piece.size() && piece[at] != ' ') ++at;
  if (at >= piece.size() || piece[at] != ' ') return false;
  while (at < piece.size() && piece[at] == ' ') ++at;
  // A word must follow the blanks, so "SB" and "SB " are no send commands.
  return at < piece.size();
}

// Only the blank parts words; a tab belongs to the word it stands in. Counting ends at three
// because Read treats three words and more alike.
int BpqWords(std::string_view line) {
  int words = 0;
  for (std::size_t at = 0; at < line.size() && words < 3;) {
    while (at < line.size() && line[at] == ' ') ++at;
    // Trailing blanks lead here, so "S ALL  " counts two words, not three.
    if (at == line.size()) break;
    ++words;
    while (at < line.size() && line[at] != ' ') ++at;
  }
  return words;
}

// Gives the length without trailing blanks but does not cap it: 70 letters give 70, which
// RecordSlowly compares with kLongestTitle to see that the title is cut.
std::size_t FbbTitleLength(std::string_view titlePiece) {
  const std::size_t last = titlePiece.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

namespace {

bool IsControlByte(char c) {
  // Where char is signed, bytes from 0x80 on are negative and would pass for control bytes without
  // the cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string_view WithoutBlanksAround(std::string_view call) {
  const std::size_t first = call.find_first_not_of(' ');
  // A call of blanks only must leave here, as substr throws when it starts at npos. From here on
  // the search from the back is sure to find a character.
  if (first == std::string_view::npos) return {};
  return call.substr(first, call.find_last_not_of(' ') - first + 1);
}

// FBB passes over control bytes at either end of a call as it does blanks.
std::string_view WithoutBlanksOrControlsAround(std::string_view call) {
  while (!call.empty() && (call.front() == ' ' || IsControlByte(call.front()))) call.remove_prefix(1);
  while (!call.empty() && (call.back() == ' ' || IsControlByte(call.back()))) call.remove_suffix(1);
  return call;
}

}  // namespace

SenderReading FbbSender(std::string_view call) {
  const std::string_view sender = WithoutBlanksOrControlsAround(call);
  // The stored text here describes the sender; it is not a call to compare with others.
  if (sender.empty()) return {SenderFate::kChanged, "the BBS's own call"};
  // Counted after trimming but with any SSID: "ABCD-10" has seven characters and is refused,
  // "ABCD-1" is stored.
  if (sender.size() > 6) return {SenderFate::kRefused, {}};
  for (const char c : sender) {
    // The ends are trimmed already, so a blank or control byte found here stands inside the call.
    if (c == ' ' || c == '.' || IsControlByte(c)) return {SenderFate::kRefused, {}};
  }
  return {SenderFate::kStored, std::string(sender)};
}

SenderReading BpqSender(std::string_view call) {
  const std::string_view given = WithoutBlanksAround(call);
  if (given.empty()) return {SenderFate::kChanged, "IMPORT"};
  if (given.find(' ') != std::string_view::npos) return {SenderFate::kRefused, {}};
  // Without a '-', find gives npos and the whole call is kept. The SSID goes before the cut to
  // six: "ABCDEFG-1" becomes "ABCDEFG", then "ABCDEF".
  const std::string_view sender = given.substr(0, given.find('-')).substr(0, 6);
  // Also true for an empty sender, which a call such as "-5" leaves.
  const bool digits = sender.find_first_not_of("0123456789") == std::string_view::npos;
  // Tested on the shortened sender, so "NOCALL-1" is held too; the comparison heeds letter case.
  if (sender == "NOCALL" || digits) return {SenderFate::kHeld, std::string(sender)};
  return {sender == given ? SenderFate::kStored : SenderFate::kChanged, std::string(sender)};
}

SenderReading ReadSender(Bbs bbs, std::string_view call) {
  return bbs == Bbs::kFbb ? FbbSender(call) : BpqSender(call);
}

// The header must have at least two bytes, or substr throws; the callers see to the "R:", which is
// not checked here.
std::optional<std::int64_t> ForwardHeaderDate(std::string_view forwardHeader) {
  // "R:YYMMDD/HHMM"
  const std::string_view date = forwardHeader.substr(2);
  // Gives -1 for a place past the end or a byte that is no digit, which the range checks below
  // then turn down.
  auto digits = [&date](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (i >= date.size() || date[i] < '0' || date[i] > '9') return -1;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  const int year = digits(0, 2);
  const int month = digits(2, 2);
  const int day = digits(4, 2);
  const int hour = digits(7, 2);
  const int minute = digits(9, 2);
  // The length check comes before date[6] is read. The day is only held to 1-31, not to its month,
  // so 31 April gives the same day count as 1 May.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || date.size() < 11 ||
      date[6] != '/' || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    return std::nullopt;
  }
  // Days since 1970 of the civil date (the proleptic Gregorian calendar).
  const int y = 2000 + year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  // Days since 1 March: 1 March itself gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 moves the zero to 1970. For "000101" y is
  // 1999, era 4, yearOfEra 399, dayOfYear 306 and dayOfEra 146037, which makes 10957 days.
  const std::int64_t days = std::int64_t{era} * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60;
}

bool BpqHoldsForDate(std::string_view forwardHeader, std::int64_t now) {
  const std::optional<std::int64_t> when = ForwardHeaderDate(forwardHeader);
  constexpr std::int64_t kDay = 86400;
  // An unreadable date holds the message before when is looked into. Both limits themselves still
  // pass: a date exactly 30 days old is not held.
  return !when || *when < now - 30 * kDay || *when > now + 7 * kDay;
}

std::string_view ForwardHeaderBid(std::string_view forwardHeader) {
  const std::size_t field = forwardHeader.find("$:");
  if (field == std::string_view::npos) return {};
  const std::string_view bid = forwardHeader.substr(field + 2);
  // Without a blank the BID runs to the end of the line; a blank right after "$:" gives an empty
  // one, the same answer as no field.
  return bid.substr(0, bid.find(' '));
}

// The text handed on is a view of the caller's line, so a sink that keeps it beyond that line's
// life needs its own copy.
void BbsReading::Tell(Hazard hazard, Harm harm, std::uint64_t line, std::size_t at,
                      bool afterLineFeed, std::string_view text, bool inStray) {
  sink_.Met(HazardMet{bbs_, hazard, harm, line, at, afterLineFeed, text, inStray});
}

// Takes the records that Record can't pass at once: a title that is not plain, or a reading that
// is not between messages. A true result says that the bulletin was begun, not that its body is
// still open: the rest of a title such as "News\n/EX" ends it in here.
bool BbsReading::RecordSlowly(std::string_view title, std::uint64_t line) {
  if (state_ == State::kStopped) return false;
  if (state_ != State::kCommands) {
    // Read as part of whatever message or skip is under way; the SB line ends neither.
    ReadLine(title, line, 0, false);
    return false;
  }
  state_ = State::kBody;
  bodyEmpty_ = true;
  atBodyTop_ = true;
  const std::size_t lineFeed = title.find('\n');
  // The title ends at titleEnd, and the first body line starts at rest, which skips the LF if
  // there is one.
  std::size_t titleEnd = lineFeed == std::string_view::npos ? title.size() : lineFeed;
  std::size_t rest = lineFeed == std::string_view::npos ? title.size() : lineFeed + 1;
  // The piece is full before any LF comes: of 100 bytes, 79 are the title and the other 21, from
  // byte 79 on, go to the body. No byte is skipped between the two.
  if (bbs_ == Bbs::kFbb && titleEnd > kFbbPieceLength) {
    titleEnd = kFbbPieceLength;
    rest = kFbbPieceLength;
  }
  const std::string_view kept = title.substr(0, titleEnd);
  if (FbbTitleLength(kept) > kLongestTitle) {
    Tell(Hazard::kTitleCut, Harm::kChanged, line, 0, false, kept);
  }
  // An LF beyond FBB's cut is not equal to titleEnd; that title counts as spilling, and ReadLine
  // meets the LF later.
  if (lineFeed != std::string_view::npos && lineFeed == titleEnd) {
    Tell(Hazard::kTitleLineFeed, Harm::kChanged, line, lineFeed, false, title.substr(rest));
  } else if (bbs_ == Bbs::kFbb && rest == kFbbPieceLength && title.size() > kFbbPieceLength) {
    Tell(Hazard::kTitleSpills, Harm::kChanged, line, rest, false, title.substr(rest));
  } else if (bbs_ == Bbs::kFbb && title.size() + 1 >= kFbbPieceLength &&
             title.size() <= kFbbPieceLength) {
    // The title and its CR fill the piece; the LF that follows is an empty line.
    Tell(Hazard::kTitleEmptyLine, Harm::kChanged, line, title.size(), false, {});
    // The empty line counts as the body's first, so an "R:" line after it is no longer at the top.
    bodyEmpty_ = false;
    atBodyTop_ = false;
  }
  // A title that ends in an LF leaves an empty rest, yet that is a body line to the BBS and must
  // be read.
  if (rest < title.size() || lineFeed != std::string_view::npos) {
    ReadLine(title.substr(rest), line, rest, lineFeed == titleEnd);
  }
  return true;
}

void BbsReading::BodyLine(std::string_view line, std::uint64_t number) {
  if (state_ == State::kStopped) return;
  const std::size_t lineFeed = line.find('\n');
  // Asked before ReadLine, which may itself end the body. Told once a line, at its first LF,
  // however many follow.
  if (lineFeed != std::string_view::npos && state_ == State::kBody) {
    Tell(Hazard::kLineFeed, Harm::kChanged, number, lineFeed, false, line);
  }
  ReadLine(line, number, 0, false);
}

void BbsReading::PlainLinesSlowly(std::string_view lines, std::uint64_t firstLine) {
  // Every line is a command, or a line of a stray message or of a skip.
  if (state_ == State::kStopped) return;
  std::uint64_t number = firstLine;
  for (std::size_t at = 0; at < lines.size(); ++number) {
    // Relies on each line ending in CR LF: with npos the next start would wrap round to 1.
    const std::size_t end = lines.find("\r\n", at);
    ReadLine(lines.substr(at, end - at), number, 0, false);
    at = end + 2;
    if (state_ == State::kStopped || (state_ == State::kBody && !atBodyTop_)) return;
  }
}

// Reads the record's own end where the quick path does not apply. If a body line has ended the
// bulletin already, this one is read as a command: FBB passes over it, while BPQ sees a single
// word and stops.
void BbsReading::EndLineSlowly(std::uint64_t line) {
  if (state_ == State::kStopped) return;
  Read(kEndLine, line, 0, false, false);
}

// from is where text starts in the export line, so the places told count from the start of that
// line even for the rest of a title.
void BbsReading::ReadLine(std::string_view text, std::uint64_t line, std::size_t from,
                          bool afterLineFeed) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t lineFeed = text.find('\n', start);
    const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
    const std::string_view segment = text.substr(start, end - start);
    if (bbs_ == Bbs::kFbb) {
      std::size_t piece = 0;
      // The body runs once even for an empty segment, which counts as a line. 100 bytes give
      // pieces at 0 and 79; 158 bytes give two full pieces and no empty third.
      do {
        Read(segment.substr(piece, kFbbPieceLength), line, from + start + piece,
             afterLineFeed && piece == 0, true);
        piece += kFbbPieceLength;
      } while (piece < segment.size());
    } else {
      Read(segment, line, from + start, afterLineFeed, true);
    }
    if (lineFeed == std::string_view::npos || state_ == State::kStopped) return;
    start = lineFeed + 1;
    afterLineFeed = true;
  }
}

// One step of the reading. own is false only for the "/EX" that the record itself writes: its
// regular work is not told, and its text is left out of what is.
void BbsReading::Read(std::string_view text, std::uint64_t line, std::size_t at,
                      bool afterLineFeed, bool own) {
  const bool fbb = bbs_ == Bbs::kFbb;
  switch (state_) {
    case State::kStopped:
      return;
    case State::kCommands:
      if (fbb) {
        if (!FbbStartsLikeSend(text)) return;
        if (own) Tell(Hazard::kStray, Harm::kLost, line, at, afterLineFeed, text);
        state_ = State::kStrayTitle;
        return;
      }
      // A blank line does nothing, one word stops the import, two words begin a message, and more
      // make BPQ skip.
      switch (BpqWords(text)) {
        case 0:
          return;
        case 1:
          Tell(Hazard::kStopsImport, Harm::kLost, line, at, afterLineFeed, own ? text : "");
          state_ = State::kStopped;
          return;
        case 2:
          Tell(Hazard::kStray, Harm::kLost, line, at, afterLineFeed, text);
          state_ = State::kStrayTitle;
          return;
        default:
          Tell(Hazard::kSkips, Harm::kLost, line, at, afterLineFeed, text);
          state_ = State::kSkipping;
          return;
      }
    case State::kBody: {
      // FBB heeds only the start, so "/EXAMPLE" ends a bulletin there but is plain text to BPQ.
      const bool ends = fbb ? StartsWithCommand(text, kEndLine) : IsExactEnd(text);
      if (ends) {
        if (own) Tell(Hazard::kEnds, Harm::kLost, line, at, afterLineFeed, text);
        state_ = State::kCommands;
        // bodyEmpty_ is still set when the end is the first line of the body. For a line of the
        // bulletin's own, kEnds has been told by now and kCrashes comes on top.
        if (!fbb && bodyEmpty_) {
          Tell(Hazard::kCrashes, Harm::kLost, line, at, afterLineFeed, own ? text : "");
          state_ = State::kStopped;
        }
        return;
      }
      if (fbb && StartsWithCommand(text, "/AB")) {
        if (own) Tell(Hazard::kDrops, Harm::kLost, line, at, afterLineFeed, text);
        state_ = State::kCommands;
        return;
      }
      if (atBodyTop_ && own && text.starts_with("R:")) {
        Tell(Hazard::kForwardHeader, Harm::kChanged, line, at, afterLineFeed, text);
      }
      // Cleared only after the "R:" test, which needs to know whether this line is the first.
      atBodyTop_ = false;
      bodyEmpty_ = false;
      return;
    }
    case State::kStrayTitle:
      // BPQ takes "/EX" as the end even where a title is due, so the stray message has no body;
      // FBB takes it as the title.
      if (!fbb && IsExactEnd(text)) {
        Tell(Hazard::kCrashes, Harm::kLost, line, at, afterLineFeed, own ? text : "", true);
        state_ = State::kStopped;
        return;
      }
      // The record's own "/EX" as the title: the message runs on into the next record.
      if (!own) Tell(Hazard::kSwallows, Harm::kLost, line, at, false, "");
      state_ = State::kStrayBody;
      bodyEmpty_ = true;
      return;
    case State::kStrayBody:
      if (fbb ? StartsWithCommand(text, kEndLine) || StartsWithCommand(text, "/AB")
              : IsExactEnd(text)) {
        state_ = State::kCommands;
        if (!fbb && bodyEmpty_) {
          Tell(Hazard::kCrashes, Harm::kLost, line, at, afterLineFeed, own ? text : "", true);
          state_ = State::kStopped;
        }
        return;
      }
      // Any line that is no end gives the stray message a body, which spares BPQ the crash at the
      // next "/EX".
      bodyEmpty_ = false;
      return;
    case State::kSkipping:
      // Only BPQ comes here. The "/EX" that ends the skip may be the record's own, and the next
      // record is then read normally.
      if (IsExactEnd(text)) state_ = State::kCommands;
      return;
  }
}

}  // namespace korvelt
