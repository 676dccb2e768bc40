/*
 * Alters titles and body lines so that the chosen BBSes do not take their text for commands or
 * headers, and records each alteration with its place in the input line. ShapeActiveTitle and
 * ShapeActiveBodyLine split the text at LFs and pass the parts to ShapeRecordLine, which puts in
 * the blanks. With mend_ an LF becomes a real line end; for BPQ alone without it the LFs stay.
 * Both return true when nothing changed, and the caller then goes on with its own text.
 */
#include "conversion/record_shaping.h"

#include <algorithm>

#include "conversion/import_record.h"

namespace korvelt {
namespace {

constexpr std::string_view kAbortCommand = "/AB";
// The title is the subject line from its 9th byte.
constexpr std::size_t kTitleOffset = 8;

// Positions are kept from 0 but told from 1: index 8 is reported as byte 9.
std::string Byte(std::size_t at) { return std::to_string(at + 1); }

}  // namespace

RecordShaping::RecordShaping(BbsChoice bbses, bool mend)
    : bbses_(bbses),
      mend_(mend),
      bpqOnly_(bbses.bpq && !bbses.fbb),
      active_(mend_ || bpqOnly_) {}

// Names only BBSes that were chosen: with BPQ alone, a call for both gives "BPQ". That is also the
// answer when neither remains, so callers ask only where one applies.
std::string RecordShaping::Who(bool fbb, bool bpq) const {
  fbb = fbb && bbses_.fbb;
  bpq = bpq && bbses_.bpq;
  if (fbb && bpq) return "FBB and BPQ";
  return fbb ? "FBB" : "BPQ";
}

void RecordShaping::ShapeRecordLine(std::string& line, bool top, std::size_t from,
                                    std::vector<Change>& changes) const {
  if (mend_ && top && line.starts_with("R:")) {
    line.insert(0, 1, ' ');
    std::string what = "a blank put before the \"R:\" line at the top of the body, which ";
    if (bbses_.fbb) what += "FBB would take for a forwarding header";
    if (bbses_.both()) what += " and ";
    if (bbses_.bpq) what += "BPQ would date the bulletin by";
    changes.push_back({from, std::move(what)});
  }
  // Each blank put in moves the pieces after it on by one, as FBB then reads them.
  std::size_t inserted = line.starts_with(" R:") && mend_ && top ? 1 : 0;
  if (mend_ && bbses_.fbb) {
    // The size is read anew on each pass because the line grows. A blank put in at one piece moves
    // a later command off its piece start, or another onto one, so the pieces must be tested in
    // order on the altered line.
    for (std::size_t at = 0; at < line.size(); at += kFbbPieceLength) {
      const std::string_view piece = std::string_view(line).substr(at);
      const bool ends = StartsWithCommand(piece, kEndLine);
      if (!ends && !StartsWithCommand(piece, kAbortCommand)) continue;
      // BPQ is named only when the whole line is the end command, whereas FBB also acts on one at
      // the start of a later piece.
      const bool exact = at == 0 && IsExactEnd(line);
      // The piece is a view into the line, so its text is copied here, before the insert below can
      // move the buffer.
      std::string what = "a blank put before \"" + std::string(piece.substr(0, 3)) + "\"";
      if (at > 0) what += " at byte " + Byte(from + at - inserted);
      what += ", where " + Who(true, exact) +
              (ends ? " would end the bulletin" : " would drop the bulletin");
      changes.push_back({from + at - inserted, std::move(what)});
      line.insert(at, 1, ' ');
      ++inserted;
    }
  }
  // Does not depend on mend_, so it is the one change made for BPQ alone without mending.
  if (bbses_.bpq && IsExactEnd(line)) {
    line.insert(0, 1, ' ');
    changes.push_back({from, "a blank put before \"" + line.substr(1) +
                                 "\", where BPQ would end the bulletin"});
  }
}

bool RecordShaping::ShapeActiveBodyLine(std::string_view line, bool top, Lines& shaped,
                                        std::size_t offset) const {
  shaped.lines.clear();
  shaped.changes.clear();
  if (mend_) {
    // An LF ends a line for both BBSes: it becomes the line end they read, and what follows
    // it is a line start.
    std::size_t from = 0;
    for (;;) {
      const std::size_t lineFeed = line.find('\n', from);
      // Without a further LF the count is huge and substr stops at the end of the line. An LF in
      // last place gives an empty final part: "a\n" becomes "a" and "".
      std::string part(line.substr(from, lineFeed - from));
      ShapeRecordLine(part, top && from == 0, offset + from, shaped.changes);
      shaped.lines.push_back(std::move(part));
      if (lineFeed == std::string_view::npos) break;
      shaped.changes.push_back({offset + lineFeed, "the LF at byte " + Byte(offset + lineFeed) +
                                              " made a line end (CR LF), as " + Who(true, true) +
                                              " would read it"});
      from = lineFeed + 1;
    }
  } else {
    // BPQ alone: the LFs stay, but a piece after one that is an exact "/EX" gets its blank.
    std::string shapedLine;
    for (std::size_t from = 0;;) {
      const std::size_t lineFeed = line.find('\n', from);
      std::string part(line.substr(from, lineFeed - from));
      ShapeRecordLine(part, false, offset + from, shaped.changes);
      shapedLine += part;
      if (lineFeed == std::string_view::npos) break;
      shapedLine += '\n';
      from = lineFeed + 1;
    }
    shaped.lines.push_back(std::move(shapedLine));
  }
  // True means the input can be used as it stands, though shaped.lines has been filled as well.
  if (shaped.changes.empty()) return true;
  // The changes in the order of the line.
  std::stable_sort(shaped.changes.begin(), shaped.changes.end(),
                   [](const Change& a, const Change& b) { return a.at < b.at; });
  return false;
}

bool RecordShaping::ShapeActiveTitle(std::string_view title, std::string& shapedTitle,
                                     Lines& rest) const {
  rest.lines.clear();
  rest.changes.clear();
  const std::size_t lineFeed = title.find('\n');
  if (!mend_) {
    // BPQ alone: the title keeps its LFs, but what follows one is a line of the body to BPQ.
    if (!bpqOnly_ || lineFeed == std::string_view::npos) return true;
    Lines tail;
    if (ShapeBodyLine(title.substr(lineFeed + 1), false, tail, kTitleOffset + lineFeed + 1)) {
      return true;
    }
    // Without mend_ the shaped tail is always a single string with its LFs inside, so front()
    // holds all of it.
    shapedTitle.assign(title.substr(0, lineFeed + 1)).append(tail.lines.front());
    rest.changes = std::move(tail.changes);
    return false;
  }
  shapedTitle.assign(title.substr(0, lineFeed));
  // Kept apart from rest.changes, which ShapeBodyLine clears when it shapes the remainder below.
  std::vector<Change> changes;
  const std::size_t length = FbbTitleLength(shapedTitle);
  if (length > kLongestTitle) {
    shapedTitle.resize(kLongestTitle);
    changes.push_back({kTitleOffset, "title of " + std::to_string(length) + " characters cut to " +
                                         std::to_string(kLongestTitle) + ", as " +
                                         Who(true, true) + " would keep it"});
  } else if (bbses_.fbb && shapedTitle.size() + 1 >= kFbbPieceLength) {
    shapedTitle.resize(length);
    changes.push_back({kTitleOffset, "the title's trailing blanks left out, which would make FBB "
                                     "start the body with an empty line"});
  }
  if (lineFeed != std::string_view::npos) {
    changes.push_back({kTitleOffset + lineFeed,
                       "the LF at byte " + Byte(kTitleOffset + lineFeed) +
                           " made a line end (CR LF), as " + Who(true, true) +
                           " would read it: the rest is the first body line"});
    // The remainder counts as the top of the body, so the "R:" rule applies. For "Hi\nR:x" the LF
    // is at index 2, told as byte 11 of the subject line; the title becomes "Hi" and the first
    // body line " R:x".
    if (ShapeBodyLine(title.substr(lineFeed + 1), true, rest, kTitleOffset + lineFeed + 1)) {
      rest.lines.assign(1, std::string(title.substr(lineFeed + 1)));
    }
  }
  if (changes.empty()) return true;
  // The title stands before the remainder in the subject line, so its changes go in front to keep
  // the order of the line.
  rest.changes.insert(rest.changes.begin(), changes.begin(), changes.end());
  return false;
}

}  // namespace korvelt
