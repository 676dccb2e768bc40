// Exports and import files pass 2 GiB: every offset and size the Windows layer passes is one
// of 64 bits (LARGE_INTEGER, the 64-bit file index), whatever off_t the C runtime has.
#include "platform/win32/system.h"

static_assert(sizeof(LARGE_INTEGER) == 8, "64-bit file offsets");
static_assert(sizeof(ULONGLONG) == 8, "64-bit file indexes");
