// A descriptor written through two buffers: one fills while the other, once full, is written on
// a thread of its own, so that the copying into the file system's cache, most of the cost of
// writing a large file, goes on beside the conversion instead of inside it. The writes keep
// their order. A small file never gets that far: it fills one small buffer over and over. The
// buffers grow with the file, so that a file of a few megabytes touches few pages and waits
// little for its last write, and a large one hands over seldom. A large one also has a third
// buffer, so that the one filled next was written two hand-overs ago: the one just written is
// still in the writing CPU's cache, and each of its lines would have to be taken back from
// there. Each side waits for the other a little while awake before it sleeps, as a hand-over
// comes every few hundred microseconds and waking a sleeping thread costs tens. The
// first failed write is kept: from then on nothing more reaches the descriptor, whichever way
// the writer ends, so a file that met a full disk is a clean prefix of what was given, never
// one with a hole in it. Where no second buffer or no thread can be had, or only one CPU, the
// bytes are written here instead; where no buffer at all can be had, as they come.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

#include "platform/file_descriptor.h"

namespace korvelt {

class BackgroundWriter {
 public:
  /// A file starts with one buffer of this size, written here; the two buffers of the thread
  /// come only once the file has grown to kBufferSize, so that a small file touches few pages.
  /// On a process that may use one CPU only, there is no thread.
  static constexpr std::size_t kFirstBufferSize = std::size_t{64} << 10;
  /// The thread's buffers: this size from kBufferSize on, ...
  static constexpr std::size_t kMiddleBufferSize = std::size_t{256} << 10;
  /// ... and this from kLargeFileSize on; a file written here keeps the smaller one.
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  static constexpr std::size_t kLargeFileSize = std::size_t{16} << 20;
  /// The most one write asks of the file system, which takes it into its cache in blocks of up
  /// to its size: a guest whose host takes back its free memory was seen to get blocks of a
  /// megabyte so slowly that a run took up to twice as long, and blocks of this size as fast as
  /// ever, while elsewhere a megabyte at a time gains a few per cent at most.
  static constexpr std::size_t kLargestWrite = std::size_t{512} << 10;

  explicit BackgroundWriter(FileDescriptor fd) : fd_(std::move(fd)) {}
  /// Closes without reporting: what is buffered is written out unless a write has failed.
  ~BackgroundWriter() { (void)Close(); }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  bool isOpen() const { return fd_.isOpen(); }

  /// Buffers first and then second when both fit in the room left, the common case: no call,
  /// no failure. False, with nothing buffered, otherwise.
  bool TryBuffer(std::string_view first, std::string_view second) {
    if (first.size() + second.size() > capacity_ - used_) return false;
    char* at = buffer_.get() + used_;
    if (!first.empty()) std::memcpy(at, first.data(), first.size());
    if (!second.empty()) std::memcpy(at + first.size(), second.data(), second.size());
    used_ += first.size() + second.size();
    return true;
  }

  /// Appends the bytes. Gives 0, or the errno of the write that failed (this one's or an
  /// earlier one's), in which case these bytes are not written, or not all of them; so does
  /// every later call. A signal does not cut a write short.
  int Append(std::string_view bytes);

  /// The room left after what is buffered, a full buffer handed over first: bytes put there
  /// are buffered by Commit. It may be small. Empty where a write has failed (Append tells of
  /// it) or no buffer can be had.
  std::span<char> Room();
  /// Takes the first bytes of the room given last, as many as it had at most.
  void Commit(std::size_t bytes) { used_ += bytes; }

  /// The bytes given so far: the size the file is to have.
  std::uint64_t size() const { return written_ + used_; }
  /// Takes back every byte given after the first `size`, from the buffer, or from the file
  /// where they were handed over already; nothing where a write has failed, as the file holds
  /// less then. A failure to cut the file is kept like a failed write's, for Close to give.
  void TakeBackTo(std::uint64_t size);

  /// Writes out what is buffered and closes the descriptor; nothing when already closed. Gives
  /// 0, or the errno of a failure that no Append gave (close(2)'s included).
  int Close();

 private:
  void AllocateFirst();
  /// Sends the full buffer on and goes on with an empty one, larger where the file has outgrown
  /// the buffers.
  void HandOver();
  /// Sends the buffer to the thread and goes on with the spare one, or writes it here.
  void Send();
  /// Writes the buffer and then extra, after what the thread has in hand.
  void WriteOut(std::string_view extra);
  bool StartThread();
  /// Waits until the thread has nothing in hand, and takes over its failure.
  void WaitForThread();
  void StopThread();
  void Run();
  /// Records a failure, the first one only.
  void Note(int error) {
    if (failure_ == 0) failure_ = error;
  }
  /// The failure, once given; 0 while there is none.
  int Told() {
    told_ = failure_ != 0;
    return failure_;
  }

  FileDescriptor fd_;
  std::unique_ptr<char[]> buffer_;  // the one being filled
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;      // written or handed over: the file's size so far
  std::unique_ptr<char[]> spare_;  // the one the thread writes, or free
  std::size_t spareCapacity_ = 0;
  std::unique_ptr<char[]> rested_;  // free since the hand-over before last; kBufferSize
  bool triedRested_ = false;
  int failure_ = 0;
  bool told_ = false;
  bool writesHere_ = false;  // one CPU, or no thread or second buffer to be had

  // Shared with the thread.
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view job_;
  std::atomic<bool> busy_ = false;  // changed under the mutex; looked at also without it
  std::atomic<bool> stopping_ = false;
  int jobError_ = 0;
};

}  // namespace korvelt
