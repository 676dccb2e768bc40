// What the fuzz targets share: a failed check ends the process with a message, so that
// libFuzzer and the replay both report it as a crash, and the heap in use, where a sanitizer
// counts it, for the targets that bound memory.
#pragma once

#include <cstddef>
#include <optional>

namespace korvelt::fuzz {

/// Prints the broken property and aborts.
[[noreturn]] void CheckFailed(const char* what);

/// Aborts with `what` unless `holds`.
inline void Check(bool holds, const char* what) {
  if (!holds) CheckFailed(what);
}

/// The bytes of heap now allocated; nothing when the build has no sanitizer that counts them.
std::optional<std::size_t> HeapInUse();

}  // namespace korvelt::fuzz
