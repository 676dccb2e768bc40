// The two layouts the transfer lives by: a message in the export opens with a marker line
// (0xC4, a blank, "Area:"), and an FBB import record is an SB line, a title, the body and "/EX".
#pragma once

#include <string>
#include <string_view>

namespace korvelt {

inline constexpr std::string_view kAreaMarker = "\xC4 Area:";
/// Ctrl-Z: the export's data end at the first one.
inline constexpr char kCtrlZ = 0x1A;
inline constexpr std::string_view kBatchSbPrefix = "SB dignet";
inline constexpr std::string_view kSingleFileSbPrefix = "SB dignet ";
inline constexpr std::string_view kEndLine = "/EX";
/// The BBS reads a long line in pieces of this many bytes, and a command at the start of a
/// piece acts as at the start of a line.
inline constexpr std::size_t kBbsPieceLength = 79;
/// The subject line's first eight bytes are its label; the title is the rest.
inline constexpr std::size_t kSubjectLabelLength = 8;

/// True when the line's first seven bytes are the marker, byte for byte.
inline bool IsMarkerLine(std::string_view line) { return line.starts_with(kAreaMarker); }

/// The SB prefix of the mode, the route, " < " and the call sign, joined as they stand.
std::string SbLine(std::string_view prefix, std::string_view routeSuffix, std::string_view callSign);

/// The subject line from its ninth byte on; empty when it is shorter.
inline std::string_view TitleOf(std::string_view subjectLine) {
  return subjectLine.size() > kSubjectLabelLength ? subjectLine.substr(kSubjectLabelLength)
                                                  : std::string_view{};
}

}  // namespace korvelt
