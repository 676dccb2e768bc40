// The BID that --bid gives a bulletin: the same bulletin gives the same BID in every run and
// every version, so that the BBS, and every BBS on the route, refuses a second import of it as
// a duplicate. Made from the bytes of the marker line, the three header lines and the subject
// line as they stand in the export: FNV-1a of 64 bits over each line followed by CR LF, taken
// modulo 36^12 and written as 12 digits of base 36 (0-9, then A-Z), the first digit first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt {

class BulletinId {
 public:
  static constexpr std::size_t kLength = 12;

  /// Adds the next of the five lines, without its terminator.
  void Add(std::string_view line);
  /// The 12 characters of the lines added so far.
  std::string Text() const;
  /// The number that the 12 characters write in base 36.
  std::uint64_t Value() const;
  static std::string TextOf(std::uint64_t value);

 private:
  std::uint64_t hash_ = 14695981039346656037u;
};

}  // namespace korvelt
