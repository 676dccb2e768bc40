#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "support/sanitizers.h"

#if defined(KORVELT_ADDRESS_SANITIZER)
// From the AddressSanitizer runtime; declared here because g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace korvelt::fuzz {

void CheckFailed(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

std::optional<std::size_t> HeapInUse() {
#if defined(KORVELT_ADDRESS_SANITIZER)
  return __sanitizer_get_current_allocated_bytes();
#else
  return std::nullopt;
#endif
}

}  // namespace korvelt::fuzz
