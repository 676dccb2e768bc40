// The scan behind the bulk copy of body lines: how far from a line start the export holds
// nothing but whole lines that pass as they stand, each ended by CR LF, none holding another CR,
// an LF or a NUL, none beginning with the marker's first byte and none over the longest line.
// Such bytes are the import file's bytes already. The scan works 64 bytes at a time, without a
// branch per line.
#pragma once

#include <cstddef>

namespace korvelt {

/// The end (just after an LF) of the longest run of such lines that starts at start and ends
/// at or before end; start itself when the first line is not one. forEcho: the lines are
/// echoed as well, so none may hold a byte that rings the bell or moves the cursor up (0x07,
/// 0x0B, 0x0C, 0x1D, 0x1E). The 65 bytes after end must be readable (their values do not matter).
const char* PlainLinesEnd(const char* start, const char* end, std::size_t maxLineLength,
                          bool forEcho);

}  // namespace korvelt
