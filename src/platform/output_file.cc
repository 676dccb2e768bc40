/*
 * Turns the error numbers that the background writer returns into DosFailure exceptions naming
 * both paths.
 */
#include "platform/output_file.h"

#include <utility>

#include "platform/dos_failure.h"

namespace korvelt {

OutputFile::OutputFile(FileDescriptor fd, std::string dosPath, std::string hostPath)
    : writer_(std::make_unique<BackgroundWriter>(std::move(fd))),
      dosPath_(std::move(dosPath)),
      hostPath_(std::move(hostPath)) {}

void OutputFile::Write(std::string_view bytes) {
  // A default-constructed object has a null writer_, so this test must come before the Append.
  if (!isOpen()) Fail(kBadHandleError);
  if (const int error = writer_->Append(bytes)) Fail(error);
}

void OutputFile::Close() {
  if (!isOpen()) return;
  if (const int error = writer_->Close()) Fail(error);
}

void OutputFile::Fail(int error) const {
  throw DosFailure::FromErrno(error, "writing", dosPath_, hostPath_);
}

}  // namespace korvelt
