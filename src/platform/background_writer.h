// Writes a file's buffers on a thread of its own, so that the copying into the file system's
// cache, most of the cost of writing a large file, goes on beside the conversion instead of
// inside it. One buffer is written while the next is filled; the writes keep their order, and
// a failed one is reported by the hand-over or the wait after it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <thread>

namespace korvelt {

class BackgroundWriter {
 public:
  /// Starts the thread, with every signal blocked in it: signals are the main thread's.
  /// Throws std::system_error when no thread can be started.
  explicit BackgroundWriter(int fd);
  /// Waits for the write in progress.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  /// Waits until the bytes handed over before are written, then hands these over: they must
  /// stay as they are until the next Submit or Wait returns. Gives 0, or the errno of the
  /// write before, in which case these bytes are not written.
  int Submit(std::string_view bytes);
  /// Waits until the bytes handed over are written; gives 0 or the errno of their write.
  int Wait();

 private:
  void Run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view job_;
  bool busy_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread thread_;
};

/// Writes every byte of both pieces, through partial writes and interruptions alike: a signal
/// ends the run, and what was buffered before it still belongs in the file. Gives 0 or errno.
int WriteAll(int fd, std::string_view first, std::string_view second);

}  // namespace korvelt
