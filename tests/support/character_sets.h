// Whether iconv here converts UTF-8 to a character set. A cross build run under qemu-user finds
// no conversion modules of its own architecture (a real system has them in libc6), and tests of
// a converted character set skip there.
#pragma once

#include <iconv.h>

namespace korvelt::testing {

inline bool CanConvertTo(const char* characterSet) {
  const iconv_t converter = iconv_open(characterSet, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
}

}  // namespace korvelt::testing
