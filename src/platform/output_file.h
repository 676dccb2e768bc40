// An import file open for sequential writing, told the DOS way: its buffers and their writer
// (see BackgroundWriter) behind the DOS path and the failures named for it. A full buffer is
// written beside the conversion, so a failed write shows at a later write or at the closing;
// from then on nothing more is written to the file, and closing it does not fail a second time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/background_writer.h"
#include "platform/file_descriptor.h"

namespace korvelt {

class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = kWriterPolicy.largeBuffer;

  OutputFile() = default;
  /// hostPath: where the file lies on the host, for failure lines.
  OutputFile(FileDescriptor fd, std::string dosPath, std::string hostPath = {});
  // Closing without reporting, also when another file is moved in: the writer's destructor.

  bool isOpen() const { return writer_ && writer_->isOpen(); }
  const std::string& dosPath() const { return dosPath_; }
  const std::string& hostPath() const { return hostPath_; }

  /// Appends the bytes and CR LF. Throws DosFailure (text, "writing", dosPath) when the disk
  /// is full or the device fails, at this write or at any later one, and with "Bad file name
  /// or number" when no file is open. A signal does not cut a write short.
  void WriteLine(std::string_view line) {
    if (writer_ && writer_->TryBuffer(line, "\r\n")) return;
    Write(line);
    Write("\r\n");
  }
  /// Appends bytes as they are; fails like WriteLine.
  void Write(std::string_view bytes);
  /// Appends the bytes that fill(room) gives, where room is what is left at the end of the
  /// buffer: fill puts them at its start, so that they are made in place. The room may be
  /// small, or empty where the bytes must be written the other way (a failure to tell, a file
  /// not open), and they are. Gives the bytes; fails like WriteLine.
  template <typename Fill>
    requires std::is_invocable_r_v<std::string_view, Fill&, std::span<char>>
  std::string_view AppendFrom(Fill&& fill) {
    const std::span<char> room = isOpen() ? writer_->Room() : std::span<char>{};
    const std::string_view bytes = fill(room);
    if (!room.empty()) {
      writer_->Commit(bytes.size());
    } else if (!bytes.empty()) {
      Write(bytes);
    }
    return bytes;
  }

  /// The bytes given so far: the size the file is to have.
  std::uint64_t size() const { return writer_ ? writer_->size() : 0; }
  /// Takes back every byte given after the first `size`, wherever they are by now: bytes that
  /// turned out not to be what they were meant to be never stay in the file. A failure to cut
  /// it back is told by the closing.
  void TakeBackTo(std::uint64_t size) {
    if (isOpen()) writer_->TakeBackTo(size);
  }

  /// Writes out the buffer and closes; nothing when already closed. Throws like WriteLine (a
  /// failure of close(2) too) unless a write already told of the failure; the descriptor is
  /// closed anyway.
  void Close();

 private:
  [[noreturn]] void Fail(int error) const;

  std::unique_ptr<BackgroundWriter> writer_;  // on the heap: its thread holds on to it
  std::string dosPath_;
  std::string hostPath_;
};

}  // namespace korvelt
