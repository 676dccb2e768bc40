/*
 * Closes through close(2), giving up the number first so that it is closed only once.
 */
#include "platform/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace korvelt {

int FileDescriptor::Close() noexcept {
  const int fd = Release();
  if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace korvelt
