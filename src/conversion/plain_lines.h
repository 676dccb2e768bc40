// The scan behind the bulk copy of body lines: how far from a line start the export holds
// nothing but whole lines that pass as they stand, each ended by CR LF, none holding another CR,
// an LF or a NUL, none beginning with the marker's first byte and none over the longest line.
// Such bytes are the import file's bytes already. The scan works 64 bytes at a time, without a
// branch per line.
#pragma once

#include <cstddef>
#include <vector>

namespace korvelt {

/// The end (just after an LF) of the longest run of such lines that starts at start and ends
/// at or before end; start itself when the first line is not one. A line longer than
/// maxLineLength - 64 may end the run at its start, for the byte rules to take it. forEcho: the
/// lines are echoed as well, so none may hold a byte of kRingsOrMovesUp. The byte before start and the 65 after end must be readable
/// (their values do not matter).
const char* PlainLinesEnd(const char* start, const char* end, std::size_t maxLineLength,
                          bool forEcho);

using PlainLinesScanner = const char* (*)(const char* start, const char* end,
                                          std::size_t maxLineLength);
/// The portable scan and the scan in each instruction set that this build and machine have
/// (SSE2 and AVX2 on x86-64), PlainLinesEnd picking the best: so a test can try every one.
std::vector<PlainLinesScanner> EveryPlainLinesScanner(bool forEcho);

}  // namespace korvelt
