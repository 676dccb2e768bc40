// A source of elapsed time for the presenters, which must not read the system's clock directly
// so that their frame timing can be tested with a clock that tests move by hand.
#pragma once

#include <cstdint>

namespace korvelt {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Milliseconds since an arbitrary fixed start; never decreases.
  virtual std::uint64_t NowMilliseconds() = 0;
};

/// The system's monotonic clock.
class SteadyClock final : public Clock {
 public:
  std::uint64_t NowMilliseconds() override;
};

}  // namespace korvelt
