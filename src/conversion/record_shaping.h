// The changes to a record that let a BBS store its bulletin whole: --mend makes the smallest
// of them for the BBSes the run speaks of, and --bbs bpq makes those without which BPQ stops
// its import or crashes. The hazards are those of bbs_hazards.h; a line with none of them
// stays as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/bbs_hazards.h"

namespace korvelt {

class RecordShaping {
 public:
  RecordShaping(BbsChoice bbses, bool mend);

  bool mends() const { return mend_; }
  /// Anything to shape at all: --mend, or --bbs bpq.
  bool active() const { return active_; }
  /// Lines before the first bulletin write no lone "/EX" record, which stops BPQ's import.
  bool leavesOutLoneEnds() const { return active_ && bbses_.bpq; }
  /// A bulletin without a body line gets an empty one, as BPQ crashes on a message without.
  bool fillsEmptyBody() const { return leavesOutLoneEnds(); }

  /// One change, told as "mended: <what>".
  struct Change {
    std::size_t at;  // byte of the export line, from 0
    std::string what;
  };
  /// A body line as the record holds it: the lines to write, and what was changed. top: the
  /// first line of the body.
  struct Lines {
    std::vector<std::string> lines;
    std::vector<Change> changes;
  };
  /// True when the line needs no change; otherwise shaped is filled. offset: of the line's
  /// first byte in the export line, for the bytes the changes name.
  bool ShapeBodyLine(std::string_view line, bool top, Lines& shaped,
                     std::size_t offset = 0) const {
    // Inline, so that a run without options pays no call for the lines it reads alone.
    return !active() || ShapeActiveBodyLine(line, top, shaped, offset);
  }
  /// The title line, and the lines its LF makes of the rest (the body's first lines).
  bool ShapeTitle(std::string_view title, std::string& shapedTitle, Lines& rest) const {
    return !active() || ShapeActiveTitle(title, shapedTitle, rest);
  }

 private:
  bool ShapeActiveBodyLine(std::string_view line, bool top, Lines& shaped,
                           std::size_t offset) const;
  bool ShapeActiveTitle(std::string_view title, std::string& shapedTitle, Lines& rest) const;
  /// One line of the record (no LF in it under --mend): a blank where a BBS would read a
  /// command. from: its first byte's place in the export line.
  void ShapeRecordLine(std::string& line, bool top, std::size_t from,
                       std::vector<Change>& changes) const;
  /// "FBB and BPQ", "FBB" or "BPQ": who would do it, of those the run speaks of.
  std::string Who(bool fbb, bool bpq) const;

  BbsChoice bbses_;
  bool mend_;
  bool bpqOnly_;
  bool active_;  // made once, as the transfer asks for each bulletin
};

}  // namespace korvelt
