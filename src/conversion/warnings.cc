/*
 * Works out which bulletins would reach FBB and BPQ lost or changed, tells it as warnings and
 * counts it for the summary. Titles and body lines go to one BbsReading per chosen BBS; the
 * hazards arrive through Met in pending_, and TellTitle or TellMet joins what both BBSes do into
 * one warning. Note marks the harm on the current bulletin, and CloseBulletin turns the marks into
 * counts. Finish closes the last bulletin and may still move counts, so Summary belongs after it.
 * Arrays of two are indexed by Bbs, FBB at 0 and BPQ at 1.
 */
#include "conversion/warnings.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "common/byte_rules.h"
#include "conversion/import_record.h"
#include "conversion/standard_error_text.h"

namespace korvelt {
namespace {

// JudgeCallSign believes a call was cut only when it has this full length.
constexpr std::size_t kLongestCallSign = 6;
// A bulletin's word under --bid: the tag of its BID, the low bits of its number, two flags.
constexpr int kBidNumberBits = 20;
// Bits 0 and 1 are the flags and bits 2 to 21 the number, so the tag starts at bit 22 and has 42
// bits. With the tag on top, a plain sort brings equal BIDs together and orders them by number.
constexpr int kBidTagShift = kBidNumberBits + 2;
constexpr int kBidTagBits = 64 - kBidTagShift;
// The flags keep what CloseBulletin counted, so that TellRepeatedBids does not count a lost
// bulletin twice.
constexpr std::uint64_t kBidLost = 1;
constexpr std::uint64_t kBidChanged = 2;
// The marker line as an export re-encoded to UTF-8 holds it: U+2500, a blank, "Area:".
constexpr std::string_view kUtf8Marker = "\xE2\x94\x80 Area:";

bool IsCallSignByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The text in double quotes. Built by appending: GCC 12 sees a false overlap in a chain of +.
std::string Quoted(std::string_view text) {
  // The parentheses matter: with braces this would be a string of two characters, the byte 1 and
  // the quote.
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

// A byte that would not print as itself on standard error is named by its value.
std::string NamedByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == ' ') return "a blank";
  if (byte < 0x20 || byte >= 0x7F) return "the byte " + ByteValue(byte);
  return Quoted(std::string_view(&c, 1));
}

// The marker as the screen shows it.
std::string QuotedMarker() { return Quoted(ExportText(kAreaMarker)); }

// "a blank and \"/\"": the distinct bytes of the call sign that no sender may hold.
std::string RefusedBytes(std::string_view callSign, bool refusedByFbb = false) {
  std::string seen;
  for (const char c : callSign) {
    const auto byte = static_cast<unsigned char>(c);
    // Two rules: FBB's refusal covers a dot, the control characters and DEL; otherwise anything
    // but a capital letter or a digit is named, a hyphen included.
    const bool named = refusedByFbb ? c == '.' || byte < 0x20 || byte == 0x7F : !IsCallSignByte(c);
    if (named && seen.find(c) == std::string::npos) seen.push_back(c);
  }
  std::string named;
  // Three bytes are listed as: a blank, "/" and "."; the "and" stands before the last one only.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i > 0) named += i + 1 == seen.size() ? " and " : ", ";
    named += NamedByte(seen[i]);
  }
  return named;
}

// The singular is for exactly 1, so 0 gives "0 bytes".
std::string Count(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

// Picks one explanation for the call sign, the first that applies: no /CALL, nothing after it,
// blanks in the call, a cut word, a cut SSID, and last a call that came through intact but that a
// BBS refuses, holds or changes. An empty text means there is nothing to tell.
CallSignJudgement JudgeCallSign(const RunSettings& settings, BbsChoice bbses) {
  CallSignJudgement judgement;
  const std::string& call = settings.callSign;
  // What each BBS makes of the call, told together where they agree.
  SenderReading readings[2];
  for (const Bbs bbs : kBbses) {
    const auto at = static_cast<std::size_t>(bbs);
    // Filled for both BBSes, even one the run leaves out, so later uses have to check bbses as
    // well.
    readings[at] = ReadSender(bbs, call);
    if (!bbses.Includes(bbs)) continue;
    // A held bulletin counts as lost, just like a refused one.
    judgement.lost[at] = readings[at].fate == SenderFate::kRefused ||
                         readings[at].fate == SenderFate::kHeld;
    judgement.changed[at] = readings[at].fate == SenderFate::kChanged;
  }
  // The clause for one fate, naming the BBSes of the run that share it; empty when none does.
  auto doing = [&](SenderFate fate) {
    const bool fbb = bbses.fbb && readings[0].fate == fate;
    const bool bpq = bbses.bpq && readings[1].fate == fate;
    if (!fbb && !bpq) return std::string();
    const std::string who = fbb && bpq ? "FBB and BPQ" : fbb ? "FBB" : "BPQ";
    switch (fate) {
      case SenderFate::kRefused:
        return who + (fbb && bpq ? " refuse" : " refuses") + " every bulletin of this run";
      case SenderFate::kHeld:
        return who + " holds every bulletin of this run (\"Probable Invalid From Call\")";
      case SenderFate::kChanged:
        // The two cannot share a clause here, since FBB puts in the BBS's own call and BPQ a call
        // of its own reading.
        if (fbb && bpq) {
          return "FBB stores the BBS's own call as the sender of every bulletin of this run, BPQ "
                 "stores " + readings[1].stored;
        }
        return who + " stores " + readings[fbb ? 0 : 1].stored +
               " as the sender of every bulletin of this run";
      case SenderFate::kStored:
        break;
    }
    return std::string();
  };
  // Each part brings its own leading "; ", so done can be appended to any of the sentences below
  // and adds nothing when it is empty.
  std::string done;
  for (const SenderFate fate : {SenderFate::kRefused, SenderFate::kHeld, SenderFate::kChanged}) {
    const std::string part = doing(fate);
    if (!part.empty()) done += "; " + part;
  }
  const std::string prefix = "call sign " + Quoted(HostText(call)) + ": ";
  const std::size_t first = call.find_first_not_of(' ');
  // True for a blank with other characters on both sides: "AB CD" has one at index 2, while blanks
  // that only trail do not count. A leading blank is caught by first in the branch below.
  const bool innerBlank =
      first != std::string::npos && call.find(' ', first) != std::string::npos &&
      call.find_first_not_of(' ', call.find(' ', first)) != std::string::npos;
  if (!settings.callSignGiven) {
    judgement.text = prefix + "no /CALL was given; every bulletin of this run goes out from NOCALL" +
                     done + "; give your call with /CALL <call>";
  } else if (call.empty()) {
    judgement.text = prefix + "nothing stands after /CALL" + done + "; give your call with /CALL <call>";
  } else if (innerBlank || (first != 0 && first != std::string::npos)) {
    // The branch guarantees a blank in the call, so this is the part before it, and empty when the
    // call starts with one.
    const std::string word = HostText(call.substr(0, call.find(' ')));
    const std::string what = prefix + "it holds " + RefusedBytes(call);
    // Only where one blank stood after "/CALL" is the word before the blank the call meant.
    if (!settings.callSignAfterBlank) {
      judgement.text = what +
                       ", since /CALL takes the six characters after the one that follows it, "
                       "whatever they are" + done +
                       "; give the call as /CALL <call>, last on the line for a call shorter than "
                       "six characters";
    } else if (word.empty()) {
      // With two blanks before ABCDEF, /CALL passes over one and takes " ABCDE", so the bulletins
      // go out from "ABCDE": the last letter is lost to the extra blank.
      judgement.text = what +
                       ", since /CALL takes the six characters after the one blank that follows "
                       "it; every bulletin of this run goes out from " +
                       Quoted(HostText(call.substr(first))) + done +
                       "; put one blank between /CALL and the call";
      // The sender is wrong even where the BBS stores it as given, so the bulletins count as
      // changed for the BBSes of the run.
      judgement.changed = {bbses.fbb, bbses.bpq};
    } else {
      judgement.text = what + ", since /CALL takes the six characters after it whatever they are" +
                       done +
                       "; for a call shorter than six characters put /CALL last on the line: ... "
                       "/CALL " + word;
    }
  } else if (settings.callSignCut && call.size() == kLongestCallSign) {
    judgement.text = prefix + "cut from a longer word after /CALL, which takes six characters; "
                     "every bulletin of this run goes out from another station's call" + done +
                     "; a sender on the BBS holds at most six characters, so give a call of six "
                     "or fewer";
    // As above: a BBS may accept the shortened call without complaint, yet it is not the sender
    // that was meant.
    judgement.changed = {bbses.fbb, bbses.bpq};
  } else if (settings.callSignSsidCut && call.size() == kLongestCallSign) {
    judgement.text = prefix + "cut before its SSID by /CALL, which takes six characters; every "
                     "bulletin of this run goes out without the SSID" + done;
    judgement.changed = {bbses.fbb, bbses.bpq};
  } else if (!done.empty()) {
    std::string why;
    // FBB's fate was read even if the run does not speak of FBB, hence the second condition.
    if (readings[0].fate == SenderFate::kRefused && bbses.fbb) {
      why = "it holds " + RefusedBytes(call, true) + ", which FBB refuses in a sender";
    } else if (call.find('-') != std::string::npos) {
      why = "it holds an SSID";
    } else if (call == "NOCALL") {
      why = "it is the call of no station";
    } else {
      why = "it holds digits only";
    }
    judgement.text = prefix + why + done;
  }
  if (judgement.text.empty()) judgement = CallSignJudgement{};
  return judgement;
}

Warnings::Warnings(Diagnostics& out, BbsChoice bbses, std::int64_t now)
    : out_(out), bbses_(bbses), now_(now) {
  // Each reading reports its hazards back to this object as its HazardSink.
  for (const Bbs bbs : kBbses) {
    if (bbses_.Includes(bbs)) readings_.emplace_back(bbs, static_cast<HazardSink&>(*this));
  }
  SetCourse(Course::kBetween);
}

// Spreads the judgement over the whole run: CloseBulletin merges everyLost_ and everyChanged_ into
// each bulletin. It has to come before the first bulletin closes, or that one is counted without
// it.
void Warnings::CheckCallSign(const RunSettings& settings) {
  const CallSignJudgement judgement = JudgeCallSign(settings, bbses_);
  if (judgement.text.empty()) return;
  any_ = true;
  everyLost_ = judgement.lost;
  everyChanged_ = judgement.changed;
  // Makes CloseBulletin set harmed_ again after each bulletin, so its early return does not skip
  // the following ones.
  everyHarmed_ = true;
  harmed_ = true;
  out_.Write("korvelt: warning: " + judgement.text);
}

void Warnings::BeginImportFile() {
  RecordBegins();
  // Resume goes before any use of the readings and Settle after it; BulletinFound and BodyLine
  // keep the same order.
  Resume();
  for (BbsReading& reading : readings_) reading.BeginFile();
  Settle();
}

// Takes over the readings' course only when they agree on it. Where FBB and BPQ have parted,
// course_ is left as it was.
void Warnings::Settle() {
  const Course course = readings_.empty() ? Course::kOther : readings_.front().course();
  for (const BbsReading& reading : readings_) {
    if (reading.course() != course) return;
  }
  SetCourse(course);
}

// Counts the bulletin that just ended, once, however many hazards it met, and clears its marks for
// the next one.
void Warnings::CloseBulletin() {
  if (!harmed_) return;
  harmed_ = everyHarmed_;
  // Marks made outside a bulletin, such as those of a lone "/EX" record, are dropped here so that
  // they do not count against a bulletin.
  if (!inBulletin_) {
    bulletinLost_ = {};
    bulletinChanged_ = {};
    return;
  }
  inBulletin_ = false;
  for (std::size_t at = 0; at < 2; ++at) {
    bulletinLost_[at] = bulletinLost_[at] || everyLost_[at];
    bulletinChanged_[at] = bulletinChanged_[at] || everyChanged_[at];
  }
  // Lost outweighs changed, per BBS and in total. A bulletin that FBB loses and BPQ changes adds
  // one to lostBy_[0] and one to changedBy_[1], but in the totals only to lost_.
  bool lost = false;
  bool changed = false;
  for (const Bbs bbs : kBbses) {
    const auto at = static_cast<std::size_t>(bbs);
    if (!bbses_.Includes(bbs)) continue;
    if (bulletinLost_[at]) {
      ++lostBy_[at];
      lost = true;
    } else if (bulletinChanged_[at]) {
      ++changedBy_[at];
      changed = true;
    }
  }
  if (lost) {
    ++lost_;
  } else if (changed) {
    ++changed_;
  }
  // Relies on BidMade having added this bulletin's word before the bulletin closes, as the flags
  // go to the last word.
  if (withBid_ && !bids_.empty()) bids_.back() |= lost ? kBidLost : changed ? kBidChanged : 0;
  bulletinLost_ = {};
  bulletinChanged_ = {};
}

// Only marks the bulletin; the counting waits for CloseBulletin, so several hazards in one
// bulletin do not add up.
void Warnings::Note(Bbs bbs, Harm harm, Hazard hazard) {
  harmed_ = true;
  const auto at = static_cast<std::size_t>(bbs);
  if (harm == Harm::kLost) {
    bulletinLost_[at] = true;
  } else {
    bulletinChanged_[at] = true;
    // One bit per Hazard, from which Summary lists the kinds of change.
    changeKinds_ |= 1u << static_cast<unsigned>(hazard);
  }
  if (hazard == Hazard::kCrashes) crashed_ = true;
}

// Only queues the hazard: the other BBS may not have read the same line yet, and the two are to be
// told together.
void Warnings::Met(const HazardMet& met) { pending_.push_back(Pending{met}); }

// Counts the lines ahead of the first marker line and, when that line comes, tells of them in a
// single warning.
void Warnings::SearchedLine(std::string_view searched, bool markerLine) {
  RecordBegins();
  // Both findings are kept for Finish, which uses them to explain an export without any bulletin.
  if (!sawLineFeed_ && searched.find('\n') != std::string_view::npos) sawLineFeed_ = true;
  if (!sawUtf8Marker_ && searched.find(kUtf8Marker) != std::string_view::npos)
    sawUtf8Marker_ = true;
  if (!markerLine) {
    ++linesBefore_;
    // Tells TellEnd that the pending hazards belong to a record without a bulletin.
    loneRecord_ = true;
    return;
  }
  if (linesBefore_ == 0) return;
  // Now their number is known, and they are told before anything of the first bulletin.
  const std::string which =
      linesBefore_ == 1 ? "bulletin 1: " : "bulletins 1 to " + std::to_string(linesBefore_) + ": ";
  // Three lines give "bulletins 1 to 3: 3 lines come before the first bulletin; each becomes a
  // record of a lone "/EX"", followed by what the BBSes make of it.
  std::string what =
      linesBefore_ == 1 ? "1 line comes before the first bulletin; it becomes"
                        : std::to_string(linesBefore_) +
                              " lines come before the first bulletin; each becomes";
  what += " a record of a lone \"/EX\"";
  // Replaces the sentence built so far: records that were left out can no longer stop the import,
  // so loneStops_ is not asked.
  if (loneEndsLeftOut_) {
    what = (linesBefore_ == 1 ? "mended: 1 line comes before the first bulletin; its record of "
                                "a lone \"/EX\" was left out"
                              : "mended: " + std::to_string(linesBefore_) +
                                    " lines come before the first bulletin; their records of a "
                                    "lone \"/EX\" were left out") +
           std::string(", as BPQ reads such a record as a command (\"Bad Import Line\") and "
                       "imports nothing more of the file");
  } else if (loneStops_) {
    what += bbses_.both() ? ", which FBB passes over, but BPQ reads" : "; BPQ reads";
    what += " the first as a command (\"Bad Import Line\") and imports nothing more of the file";
  } else if (bbses_.fbb) {
    what += ", which FBB passes over";
  }
  any_ = true;
  out_.Write("korvelt: " + exportPath_ + ":1: warning: " + which + what);
}

// Goes straight to WriteLine, so changes made by mending are neither limited per kind nor counted
// as harm.
void Warnings::Mended(std::string_view what, std::uint64_t line) {
  any_ = true;
  std::string text = "mended: ";
  WriteLine(line, bulletin_, text.append(what));
}

void Warnings::BulletinFound(std::string_view title, std::uint64_t line) {
  ++bulletins_;
  inBulletin_ = true;
  loneRecord_ = false;
  lastLine_ = line;
  // A title that is neither too long nor holds an LF cannot be cut or split.
  const bool plainTitle = title.size() <= kLongestTitle && title.find('\n') == std::string_view::npos;
  RecordBegins();
  // With the readings between bulletins, such a title has a known outcome, so only the course is
  // set and the readings are not fed.
  if (plainTitle && course_ == Course::kBetween) {
    SetCourse(Course::kTop);
    return;
  }
  Resume();
  for (BbsReading& reading : readings_) {
    // Asked before Record, because the warning below depends on the state the BBS was in when the
    // title came.
    const bool stopped = reading.stopped();
    if (!reading.Record(title, line, plainTitle)) {
      // Marked directly rather than through Note, as no Hazard goes with a bulletin that is
      // swallowed or comes after a stop.
      bulletinLost_[static_cast<std::size_t>(reading.bbs())] = true;
      harmed_ = true;
      // A BBS that stopped told so where it stopped.
      if (!stopped) {
        Warn(kSwallowed, line,
             std::string(BbsName(reading.bbs())) + std::string(" stores this bulletin inside the stray "
                                                  "message that began in the bulletin before"));
      }
    }
  }
  if (!pending_.empty()) TellTitle();
  Settle();
}

void Warnings::BodyLine(std::string_view bodyLine, std::uint64_t line) {
  // Set before anything is told, because Text compares a hazard's line with it.
  lastLine_ = line;
  Resume();
  for (BbsReading& reading : readings_) reading.BodyLine(bodyLine, line);
  if (!pending_.empty()) TellMet();
  Settle();
}

void Warnings::BidMade(std::uint64_t bidValue) {
  // The BID's value is below 36^12, under 2^63: its top bits make the tag.
  const std::uint64_t tag = bidValue >> (63 - kBidTagBits);
  const std::uint64_t number = bulletin_ & ((std::uint64_t{1} << kBidNumberBits) - 1);
  // The flags start at 0. Shifts bind tighter than the bar, so number 5 contributes 20 below the
  // tag.
  bids_.push_back(tag << kBidTagShift | number << 2);
}

// Finds bulletins with the same BID tag and tells each one after the first as a duplicate. The
// flags have to be final by then, which is why Finish calls CloseBulletin first.
void Warnings::TellRepeatedBids() {
  if (bids_.size() < 2) return;
  std::sort(bids_.begin(), bids_.end());
  constexpr std::uint64_t kNumberMask = (std::uint64_t{1} << kBidNumberBits) - 1;
  for (std::size_t first = 0; first < bids_.size();) {
    std::size_t end = first + 1;
    while (end < bids_.size() && bids_[end] >> kBidTagShift == bids_[first] >> kBidTagShift) ++end;
    // The sort has put the lowest number first in the group, so this is the bulletin that the
    // others repeat.
    const std::uint64_t earlier = bids_[first] >> 2 & kNumberMask;
    for (std::size_t i = first + 1; i < end; ++i) {
      const std::uint64_t number = bids_[i] >> 2 & kNumberMask;
      WriteGeneral("bulletin " + std::to_string(number) +
                   ": its marker and header lines repeat those of bulletin " +
                   std::to_string(earlier) + ", so --bid gives it the same BID; " +
                   Who(bbses_.fbb, bbses_.bpq) +
                   (bbses_.both() ? " refuse" : " refuses") + " it as a duplicate");
      // One already counted as lost stays as it is; one counted as changed moves over to lost, so
      // it is not in both totals.
      if ((bids_[i] & kBidLost) == 0) {
        ++lost_;
        if ((bids_[i] & kBidChanged) != 0) --changed_;
      }
    }
    first = end;
  }
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<std::uint64_t>().swap(bids_);
}

// Tells what the BBSes met at the end of a record. For a lone record it writes nothing here, but
// marks the harm and remembers for SearchedLine whether the import stops.
void Warnings::TellEnd() {
  if (loneRecord_) {
    // Told with the lines before the first bulletin, or counted with the rest of the file.
    for (const Pending& pending : pending_) {
      Note(pending.met.bbs, pending.met.harm, pending.met.hazard);
      if (pending.met.hazard == Hazard::kStopsImport && bulletins_ == 0) loneStops_ = true;
    }
    pending_.clear();
    return;
  }
  TellMet();
}

void Warnings::ByteOrderMarkSkipped() {
  any_ = true;
  out_.Write("korvelt: " + exportPath_ +
             ":1: warning: the export starts with a UTF-8 byte-order mark (the bytes 0xEF 0xBB "
             "0xBF); it was left out, as it is no part of the first line");
}

// At least one flag has to be set; with neither the answer would be "BPQ".
std::string Warnings::Who(bool fbb, bool bpq) const {
  if (fbb && bpq) return "FBB and BPQ";
  return fbb ? "FBB" : "BPQ";
}

// Takes the title hazards out of pending_ and joins them in one sentence; whatever else is pending
// goes on to TellMet, which also empties the queue.
void Warnings::TellTitle() {
  // What the BBSes do with one title comes as one warning.
  bool cut[2] = {};
  bool lineFeed[2] = {};
  std::size_t length = 0;
  std::size_t lineFeedAt = 0;
  bool spills = false;
  bool emptyLine = false;
  for (Pending& pending : pending_) {
    const HazardMet& met = pending.met;
    const auto at = static_cast<std::size_t>(met.bbs);
    switch (met.hazard) {
      case Hazard::kTitleCut:
        cut[at] = true;
        length = std::max(length, FbbTitleLength(met.text));
        break;
      case Hazard::kTitleLineFeed:
        lineFeed[at] = true;
        lineFeedAt = met.at;
        break;
      case Hazard::kTitleSpills:
        spills = true;
        break;
      case Hazard::kTitleEmptyLine:
        emptyLine = true;
        break;
      default:
        // Continues the loop, not the switch, so the entry stays unused and TellMet tells it.
        continue;
    }
    pending.used = true;
    Note(met.bbs, met.harm, met.hazard);
  }
  std::string what;
  if (cut[0] || cut[1]) {
    what = "title of " + std::to_string(length) + " characters; " + Who(cut[0], cut[1]) +
           (cut[0] && cut[1] ? " cut" : " cuts") + " it to 60";
  }
  // An LF at index 9 that only BPQ minds gives "the title holds an LF at byte 10; BPQ ends it
  // there and makes the rest the first body line". After a cut the clause is joined with ", and "
  // instead.
  if (lineFeed[0] || lineFeed[1]) {
    what += what.empty() ? "the title holds an LF at byte " + std::to_string(lineFeedAt + 1) + "; "
                         : ", and ";
    what += Who(lineFeed[0], lineFeed[1]) +
            (lineFeed[0] && lineFeed[1] ? " end it there and make" : " ends it there and makes") +
            " the rest the first body line";
  }
  if (spills || emptyLine) {
    what += what.empty() ? "the title line fills FBB's 79-byte piece; " : ", and ";
    what += spills ? "FBB makes the title's bytes from 80 on the first body line"
                   : "FBB starts the body with an empty line";
  }
  if (!what.empty()) Warn(kTitle, lastLine_, what);
  TellMet();
}

// The sentence for one hazard. who is the name or names to print, and both selects the plural
// verb; they have to agree.
std::string Warnings::Text(const HazardMet& met, std::string_view who, bool both) const {
  // Three bytes are enough to show the command itself, such as "/EX", without the rest of the
  // line.
  const std::string found = Quoted(ExportText(met.text.substr(0, 3)));
  std::string where;
  if (met.afterLineFeed) {
    where = found + " follows an LF inside the line, which the BBS reads as a line end";
  } else if (met.at == 0) {
    where = "line starts with " + found;
  } else if (met.line == lastLine_ && bulletins_ > 0 && met.at >= kFbbPieceLength &&
             met.hazard != Hazard::kEnds && met.hazard != Hazard::kDrops) {
    where = found;
  } else {
    where = found + " at byte " + std::to_string(met.at + 1) +
            " starts a 79-byte piece, as FBB reads the line";
  }
  // Empty when no line of the body caused the hazard; the record's own "/EX" or a missing body
  // line is then named instead.
  const std::string named = met.text.empty() ? std::string() : Quoted(ExportText(met.text));
  switch (met.hazard) {
    case Hazard::kEnds:
      return where + "; " + std::string(who) +
             (both ? " end the bulletin here and read" : " ends the bulletin here and reads") +
             " the rest as commands";
    case Hazard::kDrops:
      return where + "; FBB drops the bulletin";
    case Hazard::kStray:
      return "after the end, " + std::string(who) + (both ? " read " : " reads ") + named +
             (!both && met.bbs == Bbs::kBpq ? ", a line of two words," : "") +
             (both ? " as a send command and store" : " as a send command and stores") +
             " a stray message from the lines after it";
    case Hazard::kSwallows:
      return "FBB's stray message takes the record's \"/EX\" for its title and runs on into the "
             "next bulletin";
    case Hazard::kStopsImport:
      return "after the end, BPQ reads " +
             (named.empty() ? std::string("the record's own \"/EX\"") : named + ", one word,") +
             " as a command (\"Bad Import Line\") and imports nothing more of the file";
    case Hazard::kCrashes:
      return std::string(met.inStray ? "BPQ's stray message has no body line"
                         : named.empty() ? "the message ends here without a body line"
                                         : "line " + named + " ends a message that has no body line") +
             "; BPQ crashes on it (the BBS process ends; nothing after it is imported)";
    case Hazard::kSkips:
      return "after the end, BPQ reads " + named +
             " as a command (\"Invalid Format\") and passes over the lines up to the next \"/EX\"";
    case Hazard::kLineFeed:
      return "the line holds an LF at byte " + std::to_string(met.at + 1) + "; " +
             std::string(who) +
             (both ? " read it as a line end and store" : " reads it as a line end and stores") +
             " the rest as a line of its own";
    // The title hazards and the "R:" line are worded in TellTitle and TellForwardHeader.
    default:
      return {};
  }
}

// Decides the harm itself, because it depends on what the "R:" line holds: a date or BID that FBB
// takes over changes the bulletin, while a repeated BID or a date BPQ holds it for loses it.
void Warnings::TellForwardHeader(const HazardMet& met, bool both) {
  // Both BBSes are told in one warning, each with what it does.
  std::string what;
  if (met.bbs == Bbs::kFbb) {
    const bool dated = ForwardHeaderDate(met.text).has_value();
    // Under --bid the BID in the header is not considered.
    const std::string_view bid = withBid_ ? std::string_view() : ForwardHeaderBid(met.text);
    if (dated || !bid.empty()) {
      what += "; FBB takes it for a forwarding header and takes the bulletin's ";
      // The blank after "BID" leads to the quoted BID; "date" alone has none, since " from it"
      // brings its own.
      what += dated ? (bid.empty() ? "date" : "date and its BID ") : "BID ";
      if (!bid.empty()) what += Quoted(ExportText(bid));
      what += " from it";
      Note(Bbs::kFbb, Harm::kChanged, met.hazard);
    }
    if (!bid.empty()) {
      // try_emplace keeps the first bulletin seen with a BID. If bulletin 3 brought it and
      // bulletin 8 repeats it, 8 is told as a duplicate of 3.
      const auto [seen, first] = forwardBids_.try_emplace(std::string(bid), bulletin_);
      if (!first) {
        what += ", and drops it as a duplicate of bulletin " + std::to_string(seen->second);
        Note(Bbs::kFbb, Harm::kLost, met.hazard);
      }
    }
  }
  if (met.bbs == Bbs::kBpq || both) {
    const bool held = BpqHoldsForDate(met.text, now_);
    what += held ? "; BPQ holds the bulletin for its date (\"Message too old\")"
                 : "; BPQ dates the bulletin by it";
    Note(Bbs::kBpq, held ? Harm::kLost : Harm::kChanged, met.hazard);
  }
  // Reached with nothing to say when FBB alone met the line and it holds neither a date nor a BID
  // to take.
  if (what.empty()) return;
  Warn(static_cast<int>(met.hazard), met.line, "the body starts with an \"R:\" line" + what);
}

// Adds how the other BBS fares with a line that only one of them trips over; empty when that is
// unknown here, or told elsewhere.
std::string Warnings::WhatTheOtherDoes(const HazardMet& met) const {
  const Bbs other = met.bbs == Bbs::kFbb ? Bbs::kBpq : Bbs::kFbb;
  // Looks at used entries too, which is why TellMet clears the queue only after its loop.
  for (const Pending& pending : pending_) {
    if (pending.met.bbs == other && pending.met.line == met.line && pending.met.at == met.at) {
      return {};  // told in a warning of its own
    }
  }
  const BbsReading* reading = nullptr;
  for (const BbsReading& candidate : readings_) {
    if (candidate.bbs() == other) reading = &candidate;
  }
  if (reading == nullptr) return {};
  switch (met.hazard) {
    case Hazard::kEnds:
    case Hazard::kDrops:
      return reading->readsBody() ? "; " + std::string(BbsName(other)) + " stores the line"
                                  : std::string();
    case Hazard::kStray:
    case Hazard::kStopsImport:
    case Hazard::kSkips:
      // After the same end, a line the other takes for no command.
      return !met.text.empty() && reading->readsCommands()
                 ? "; " + std::string(BbsName(other)) + " passes over it"
                 : std::string();
    case Hazard::kCrashes:
      return met.text.empty() && !met.inStray && reading->readsCommands()
                 ? "; FBB stores it with an empty body"
                 : std::string();
    default:
      return {};
  }
}

// Tells the queued hazards in the order they were met. Two entries for the same hazard, line and
// byte but different BBSes become one warning; the second is marked used so that it is not told
// again.
void Warnings::TellMet() {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Pending& pending = pending_[i];
    if (pending.used) continue;
    pending.used = true;
    const HazardMet& met = pending.met;
    bool both = false;
    for (std::size_t j = i + 1; j < pending_.size(); ++j) {
      Pending& other = pending_[j];
      if (!other.used && other.met.hazard == met.hazard && other.met.line == met.line &&
          other.met.at == met.at && other.met.bbs != met.bbs) {
        other.used = true;
        both = true;
        // For an "R:" line TellForwardHeader notes the harm of both BBSes itself.
        if (met.hazard != Hazard::kForwardHeader) Note(other.met.bbs, other.met.harm, other.met.hazard);
        break;
      }
    }
    if (met.hazard == Hazard::kForwardHeader) {
      TellForwardHeader(met, both);
      continue;
    }
    Note(met.bbs, met.harm, met.hazard);
    std::string what = Text(met, both ? "FBB and BPQ" : BbsName(met.bbs), both);
    if (!both && bbses_.both()) what += WhatTheOtherDoes(met);
    Warn(static_cast<int>(met.hazard), met.line, what);
  }
  pending_.clear();
}

// Counts every call but writes only the first kShownPerKind of a kind; Finish sums up the rest.
// kind must be an index into counts_, either a Hazard value or one of the extra kinds such as
// kTitle.
void Warnings::Warn(int kind, std::uint64_t line, std::string_view what) {
  any_ = true;
  if (++counts_[static_cast<std::size_t>(kind)] <= kShownPerKind) WriteLine(line, bulletin_, what);
}

void Warnings::WriteLine(std::uint64_t line, std::uint64_t bulletin, std::string_view what) {
  std::string text = "korvelt: " + exportPath_ + ":" + std::to_string(line) +
                     ": warning: bulletin " + std::to_string(bulletin) + ": ";
  out_.Write(text.append(what));
}

// For findings that belong to the export as a whole or are known only at its end, so no line is
// given.
void Warnings::WriteGeneral(std::string_view what) {
  any_ = true;
  std::string text = "korvelt: " + exportPath_ + ": warning: ";
  out_.Write(text.append(what));
}

std::string Warnings::Summary(std::string_view exportPath) const {
  // Names a BBS only if the count is its alone. With counts on both sides, or on neither, it says
  // "the BBS".
  auto whom = [this](const std::array<std::uint64_t, 2>& by) {
    if (!bbses_.both()) return std::string(bbses_.fbb ? "FBB" : "BPQ");
    if (by[0] > 0 && by[1] == 0) return std::string("FBB");
    if (by[1] > 0 && by[0] == 0) return std::string("BPQ");
    return std::string("the BBS");
  };
  std::string text = std::to_string(bulletins_) + (bulletins_ == 1 ? " bulletin in " : " bulletins in ");
  text.append(exportPath).append("; ");
  text += std::to_string(lost_) + " would not reach " + whom(lostBy_) + " whole; ";
  text += std::to_string(changed_) + " would be stored changed";
  if (changed_ > 0) {
    std::string kinds;
    auto add = [&kinds](std::string_view kind) {
      if (!kinds.empty()) kinds += ", ";
      kinds += kind;
    };
    const auto has = [this](Hazard hazard) {
      return (changeKinds_ & (1u << static_cast<unsigned>(hazard))) != 0;
    };
    if (has(Hazard::kTitleCut)) add("titles cut");
    // Three hazards share one phrase, since each of them affects where the body begins.
    if (has(Hazard::kTitleSpills) || has(Hazard::kTitleEmptyLine) || has(Hazard::kTitleLineFeed))
      add("titles spilled into the body");
    if (has(Hazard::kLineFeed)) add("lines split");
    if (has(Hazard::kForwardHeader)) add("dates taken from R: lines");
    text += " (" + kinds + ")";
    // Has to follow the list of kinds, as it goes in before its bracket: "2 would be stored
    // changed by FBB (titles cut)". Searching from the end keeps a " (" in the export's path out
    // of it.
    if (whom(changedBy_) != "the BBS") text.insert(text.rfind(" (") , " by " + whom(changedBy_));
  }
  if (crashed_) text += "; BPQ would crash";
  return text;
}

// Closes the run. The last bulletin is counted before the repeated BIDs are looked up, and causes
// that need the whole export, such as a Ctrl-Z or a missing marker, are told only when dataEnded
// is true.
void Warnings::Finish(const ExportReader& reader, bool dataEnded) {
  CloseBulletin();
  TellRepeatedBids();
  if (dataEnded && reader.ctrlZ()) {
    const ExportReader::CtrlZ& ctrlZ = *reader.ctrlZ();
    const InputFile& file = reader.file();
    // The bytes behind the Ctrl-Z: size 100 and offset 97 leave 2. The comparison keeps the
    // unsigned subtraction from wrapping.
    const std::uint64_t after =
        file.isRegularFile() && file.size() > ctrlZ.offset ? file.size() - ctrlZ.offset - 1 : 0;
    // A Ctrl-Z and a line end closing the export is how DOS ended a text file.
    const bool dosEnd = ctrlZ.lineEndFollowed && (!file.isRegularFile() || after <= 2);
    // Without a regular file the number of bytes is unknown, so bytesFollowed alone says whether
    // something was left out.
    if (!dosEnd && (after > 0 || (!file.isRegularFile() && ctrlZ.bytesFollowed))) {
      // A Ctrl-Z at the start of a line stands on a line the reader has not counted yet.
      const std::uint64_t line = reader.lineNumber() + (ctrlZ.atLineStart ? 1 : 0);
      std::string what = "a Ctrl-Z ends the export's data here; ";
      what += file.isRegularFile()
                  ? "the " + Count(after, "byte", "bytes") +
                        " after it, with every bulletin in them, were not converted"
                  : std::string("nothing after it was read, so no bulletin in it was converted");
      any_ = true;
      // Capped, so that lost_ does not exceed the number of bulletins found.
      if (bulletins_ > 0 && lost_ < bulletins_) ++lost_;
      lostWholesale_ = true;
      WriteLine(line, bulletin_, what);
    }
  }
  if (dataEnded && bulletins_ == 0) lostWholesale_ = true;
  // An export without a single line gets no warning here, though it still counts as lost
  // wholesale.
  if (dataEnded && bulletins_ == 0 && reader.lineNumber() > 0) {
    std::string cause;
    // The most specific cause comes first: a re-encoded marker explains the failure even if LFs
    // were seen too.
    if (sawUtf8Marker_) {
      cause =
          "it holds the marker line in UTF-8 (" + QuotedMarker() +
          "): the export was re-encoded, and must stay in code page 437";
    } else if (sawLineFeed_) {
      cause = "its lines end in LF alone: the export must keep its CR LF line ends";
    } else {
      cause = "no line starts with the marker " + QuotedMarker() +
              " (the byte 0xC4, a blank, \"Area:\")";
    }
    WriteGeneral("no bulletin found in " + Count(reader.lineNumber(), "line", "lines") + ": " +
                 cause + "; the import file holds only \"/EX\" records");
  }
  if (reader.nulsDropped() > 0) {
    WriteGeneral(Count(reader.nulsDropped(), "NUL byte was", "NUL bytes were") +
                 " dropped from the lines; the BBS receives the lines without them");
  }
  // Indexed by the kind given to Warn, so the labels have to stay in the order of those values.
  static constexpr std::string_view kLabels[kKinds] = {
      "body lines that end the bulletin (\"/EX\")",
      "body lines that drop the bulletin (\"/AB\")",
      "lines after an end read as send commands",
      "stray messages that run on into the next bulletin",
      "commands that stop the import of the file",
      "messages without a body line",
      "commands passed over to the next \"/EX\"",
      "titles cut",
      "titles that fill FBB's piece",
      "titles that fill FBB's piece",
      "titles with an LF",
      "lines with an LF",
      "bodies that start with \"R:\"",
      "bulletins inside a stray message",
      "titles changed"};
  for (int kind = 0; kind < kKinds; ++kind) {
    // A kind met three times more than kShownPerKind ends with "3 more" and its label.
    if (counts_[kind] > kShownPerKind) {
      WriteGeneral(std::to_string(counts_[kind] - kShownPerKind) + " more " +
                   std::string(kLabels[kind]) + " not told one by one");
    }
  }
}

}  // namespace korvelt
