#include "platform/processor.h"

#if defined(__x86_64__)
// Its inline functions are C's: they use _Bool, which clang's C++ does not know.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#endif

namespace korvelt {

// glibc's loader has asked the CPU already; __builtin_cpu_supports asks it again, in a
// constructor before main, and cpuid traps to the hypervisor on a virtual machine.
bool ProcessorHasAvx2() {
#if defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return __builtin_cpu_supports("avx2");
#endif
}

bool ProcessorHasAvx512Bw() {
#if defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX512BW);
#else
  return __builtin_cpu_supports("avx512bw");
#endif
}

}  // namespace korvelt
#endif
