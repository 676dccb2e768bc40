// Exports and import files pass 2 GiB, and drives (NFS, SMB, XFS, btrfs) hand out inode
// numbers that need 64 bits, on 32-bit systems too. The build asks for 64-bit file offsets
// everywhere; this stops a build in which that did not take.
#include <dirent.h>
#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "off_t must be 64 bits: build with -D_FILE_OFFSET_BITS=64");
static_assert(sizeof(ino_t) == 8, "ino_t must be 64 bits: build with -D_FILE_OFFSET_BITS=64");
