/*
 * Cuts the steady clock's reading to whole milliseconds; with an arbitrary start, just differences
 * between readings mean anything.
 */
#include "display/clock.h"

#include <chrono>

namespace korvelt {

std::uint64_t SteadyClock::NowMilliseconds() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

}  // namespace korvelt
