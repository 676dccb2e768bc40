// A synthetic message export shaped like the one a sysop saves from the offline reader: each
// message is a marker line, three header lines, a subject line, one spare line and a body of 5 to
// 80 lines of 0 to 79 bytes, every line ended by CR LF. The bytes are a pure function of seed and
// size; the export holds exactly `size` bytes and its data end in the body of the last message.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace korvelt {

/// The smallest size GenerateExport accepts: room for one message with a five-line body.
inline constexpr std::uint64_t kMinExportSize = 512;

/// Blocks handed to the sink are at least this large, except the last one.
inline constexpr std::size_t kExportBlockSize = std::size_t{1} << 20;

/// Takes the next block of the export; returns false to stop the generator.
using ExportSink = std::function<bool(std::string_view block)>;

/// Passes exactly `size` bytes of export to `sink`, always the same bytes for the same size and
/// seed. Returns false when the sink stopped it. Throws std::invalid_argument when size is below
/// kMinExportSize.
bool GenerateExport(std::uint64_t size, std::uint64_t seed, const ExportSink& sink);

}  // namespace korvelt
