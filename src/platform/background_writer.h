// A descriptor written through buffers that a thread of its own writes out while the next one
// fills, so that the copying into the file system's cache, most of the cost of writing a large
// file, goes on beside the conversion instead of inside it. The writes keep their order, and
// every write but the file's last is a whole buffer. The buffers grow with the file (see
// WriterPolicy); a small file never gets past the first one, written here, and a large one has
// a third buffer, so that the one filled next was written two hand-overs ago and is no longer
// in the writing CPU's cache. The thread looks now and then at how long it waited for a CPU.
// Once it has shown a CPU of its own, each side waits for the other a little while awake before
// it sleeps; until then a wait awake might take the CPU from the very thread it waits for. Where
// it finds none (another program keeps the second CPU busy), it hands the writing back for good.
// The first failed write is kept: from then on nothing more reaches the descriptor, whichever
// way the writer ends, so a file that met a full disk is a clean prefix of what was given, never
// one with a hole in it. Where no second buffer or no thread can be had, or only one CPU, the
// bytes are written here instead; where no buffer at all can be had, as they come.
#pragma once

#include <atomic>
#include <chrono>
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

/// The writer's sizes and limits, each with why; bench/README.md has the figures behind them.
struct WriterPolicy {
  /// The first buffer, written here: a small file touches few pages and starts no thread.
  std::size_t firstBuffer;
  /// The file size from which the buffers grow and the thread writes them: it pays from there.
  std::size_t threadFrom;
  /// The buffers from then on: a few megabytes touch few pages and wait little for the last write.
  std::size_t middleBuffer;
  /// The thread's buffers from largeFileFrom on: a large file hands over seldom.
  std::size_t largeBuffer;
  /// Where the large buffers start; a file written here keeps the middle ones, which stay cached.
  std::size_t largeFileFrom;
  /// The most one write asks for: the page cache takes larger blocks slowly on some guests.
  std::size_t largestWrite;
  /// How long a side waits awake for the other: less than waking a sleeping thread costs.
  std::chrono::microseconds awakeWait;
  /// How often (in writes) the thread looks at its wait for a CPU: seldom enough to be cheap.
  int crowdedCheckWrites;
  /// The share of its time, in hundredths, spent waiting for a CPU past which the thread gives up its work.
  int crowdedPercent;
};

inline constexpr WriterPolicy kWriterPolicy{
    .firstBuffer = std::size_t{64} << 10,
    .threadFrom = std::size_t{1} << 20,
    .middleBuffer = std::size_t{256} << 10,
    .largeBuffer = std::size_t{1} << 20,
    .largeFileFrom = std::size_t{16} << 20,
    .largestWrite = std::size_t{512} << 10,
    .awakeWait = std::chrono::microseconds(100),
    .crowdedCheckWrites = 16,
    .crowdedPercent = 25,
};

class BackgroundWriter {
 public:
  explicit BackgroundWriter(FileDescriptor fd, const WriterPolicy& policy = kWriterPolicy)
      : policy_(policy), fd_(std::move(fd)) {}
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
  /// Ends the thread; from now on the buffers are written here.
  void WriteHereFromNowOn();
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

  const WriterPolicy policy_;
  FileDescriptor fd_;
  std::unique_ptr<char[]> buffer_;  // the one being filled
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;      // written or handed over: the file's size so far
  std::unique_ptr<char[]> spare_;  // the one the thread writes, or free
  std::size_t spareCapacity_ = 0;
  std::unique_ptr<char[]> rested_;  // free since the hand-over before last; a large buffer
  bool triedRested_ = false;
  int failure_ = 0;
  bool told_ = false;
  bool writesHere_ = false;  // one CPU, or no thread or second buffer to be had

  // Shared with the thread.
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view job_;
  // Changed under the mutex; looked at also without it.
  std::atomic<bool> busy_ = false;
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> crowded_ = false;  // the thread waited too long for a CPU
  std::atomic<bool> ownCpu_ = false;   // it has shown that it has a CPU of its own
  int jobError_ = 0;
};

}  // namespace korvelt
