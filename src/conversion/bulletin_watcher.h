// What the transfer meets as it reads the export, for whoever judges it (the warnings). Every
// call does nothing unless overridden, so the transfer always has a watcher to tell.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvelt {

class BulletinWatcher {
 public:
  virtual ~BulletinWatcher() = default;

  /// A line read while looking for a bulletin: the marker line that begins one, or a line
  /// that becomes a record of a lone "/EX".
  virtual void SearchedLine(std::string_view /*searched*/, bool /*markerLine*/) {}
  /// A bulletin's record is begun; the subject line's title stands at line.
  virtual void BulletinFound(std::string_view /*title*/, std::uint64_t /*line*/) {}
  /// The start of the body's first line, at line: a whole line, or a run of lines.
  virtual void BodyTop(std::string_view /*start*/, std::uint64_t /*line*/) {}
  /// A body line that was read alone: it may hold what a BBS takes as a command.
  virtual void BodyLine(std::string_view /*bodyLine*/, std::uint64_t /*line*/) {}
};

}  // namespace korvelt
