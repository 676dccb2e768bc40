// The scan behind the bulk copy of body lines: how far from a line start the export holds
// nothing but whole lines that pass as they stand, each ended by CR LF, none holding another
// CR, an LF, a NUL or a Ctrl-Z, none beginning with the marker's first two bytes, none over the
// longest line, and none with '/' where the BBS may read a command (the start of one of its
// 79-byte pieces). Such bytes are the import file's bytes already, and nothing in them needs a
// closer look. The scan works 64 bytes at a time, without a branch per line; a '/' or the
// marker's two bytes cost a look at where they stand in their line.
#pragma once

#include <cstddef>
#include <vector>

namespace korvelt {

/// The run of lines the scan found: its end, just after an LF (or its start when empty), and
/// how many lines it holds.
struct PlainLines {
  const char* end;
  std::size_t lines;
};

/// What a scan that copies may store past the bytes of its run, as it stores whole chunks.
inline constexpr std::size_t kPlainLinesCopySlack = 64;

/// The longest run of such lines that starts at start and ends at or before end; empty when
/// the first line is not one. A line longer than maxLineLength - 64 may end the run at its
/// start, for the byte rules to take it. forEcho: the lines are echoed as well, so none may hold
/// a byte of kRingsOrMovesUp. The 65 bytes after end must be readable (their values do not
/// matter). copyTo, unless null: where the run's bytes are put as they are scanned, with room
/// for end - start + kPlainLinesCopySlack bytes, of which those past the run are left undefined.
PlainLines FindPlainLines(const char* start, const char* end, std::size_t maxLineLength,
                          bool forEcho, char* copyTo = nullptr);

using PlainLinesScanner = PlainLines (*)(const char* start, const char* end, std::size_t maxLineLength,
                                         char* copyTo);
/// The portable scan and the scan in each instruction set that this build and machine have
/// (SSE2, AVX2 and AVX-512 on x86-64, NEON on 64-bit ARM), FindPlainLines picking the best: so
/// a test can try every one.
std::vector<PlainLinesScanner> EveryPlainLinesScanner(bool forEcho);

}  // namespace korvelt
