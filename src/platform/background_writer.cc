#include "platform/background_writer.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/writer_system.h"

namespace korvelt {
namespace {

/// The size of buffer a file of this many bytes is written through.
std::size_t BufferSizeFor(const WriterPolicy& policy, std::uint64_t fileSize, bool writesHere) {
  if (fileSize < policy.threadFrom) return policy.firstBuffer;
  if (fileSize < policy.largeFileFrom || writesHere) return policy.middleBuffer;
  return policy.largeBuffer;
}

/// Waits until done() holds, awake, for a while: a hand-over is due soon, and a thread put to
/// sleep takes much longer to wake than the wait would have lasted. False when it did not come.
template <typename Done>
bool WaitAwake(std::chrono::microseconds wait, Done done) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
      asm volatile("yield");
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

/// Uninitialised bytes, or nothing when memory is short.
std::unique_ptr<char[]> Allocate(std::size_t size) {
  return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

}  // namespace

int BackgroundWriter::Append(std::string_view bytes) {
  if (failure_ != 0) return Told();
  if (!buffer_) AllocateFirst();
  if (capacity_ == 0) {
    WriteOut(bytes);
    return Told();
  }
  // The buffer goes full, and what is left goes into the next one: so every write but the last
  // is a whole buffer's, at an offset that is a multiple of its size, and the file system's
  // cache takes it in large pieces; a write that is not aligned so is cut into small ones.
  while (bytes.size() > capacity_ - used_) {
    const std::size_t part = capacity_ - used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), part);
    used_ += part;
    bytes.remove_prefix(part);
    HandOver();
    if (failure_ != 0) return Told();
  }
  (void)TryBuffer(bytes, {});
  return 0;
}

std::span<char> BackgroundWriter::Room() {
  if (failure_ != 0) return {};
  if (!buffer_) AllocateFirst();
  if (capacity_ != 0 && used_ == capacity_) HandOver();
  if (failure_ != 0 || capacity_ == 0) return {};
  return {buffer_.get() + used_, capacity_ - used_};
}

void BackgroundWriter::TakeBackTo(std::uint64_t size) {
  if (failure_ != 0) return;
  if (size >= written_) {
    used_ = std::min<std::size_t>(used_, static_cast<std::size_t>(size - written_));
    return;
  }
  used_ = 0;
  WaitForThread();
  if (failure_ == 0) Note(TruncateTo(fd_, size));
  written_ = size;
}

void BackgroundWriter::AllocateFirst() {
  buffer_ = Allocate(policy_.firstBuffer);
  capacity_ = buffer_ ? policy_.firstBuffer : 0;
}

int BackgroundWriter::Close() {
  if (!fd_.isOpen()) return 0;
  if (failure_ == 0) WriteOut({});
  StopThread();
  buffer_.reset();
  spare_.reset();
  rested_.reset();
  capacity_ = spareCapacity_ = used_ = 0;
  Note(fd_.Close());
  return told_ ? 0 : Told();
}

void BackgroundWriter::HandOver() {
  Send();
  if (failure_ != 0) return;
  // Larger as the file grows, smaller once the writing came back here; where memory is short,
  // the file goes on with the buffer it has.
  const std::size_t size = BufferSizeFor(policy_, written_, writesHere_);
  if (capacity_ == size) return;
  if (auto resized = Allocate(size)) {
    buffer_ = std::move(resized);
    capacity_ = size;
  }
}

void BackgroundWriter::Send() {
  // The first buffer is written here: a small file never needs a thread.
  if (capacity_ <= policy_.firstBuffer) {
    WriteOut({});
    return;
  }
  if (!writesHere_ && !thread_.joinable() && (ProcessRunsOnOneCpu() || !StartThread()))
    writesHere_ = true;
  if (!writesHere_) {
    WaitForThread();
    if (crowded_) WriteHereFromNowOn();
  }
  if (!writesHere_ && spareCapacity_ < capacity_) {
    spare_ = Allocate(capacity_);
    spareCapacity_ = spare_ ? capacity_ : 0;
    if (!spare_) writesHere_ = true;
  }
  if (writesHere_) {
    WriteOut({});
    return;
  }
  if (failure_ == 0) {
    {
      std::lock_guard lock(mutex_);
      job_ = {buffer_.get(), used_};
      busy_ = true;
    }
    changed_.notify_all();
    std::swap(buffer_, spare_);
    std::swap(capacity_, spareCapacity_);
    if (capacity_ == policy_.largeBuffer && spareCapacity_ == policy_.largeBuffer) {
      if (!triedRested_) {
        triedRested_ = true;
        rested_ = Allocate(policy_.largeBuffer);  // without it, two do
      }
      if (rested_) std::swap(buffer_, rested_);
    }
  }
  written_ += used_;
  used_ = 0;
}

void BackgroundWriter::WriteOut(std::string_view extra) {
  WaitForThread();
  if (failure_ == 0) {
    Note(WriteEveryByte(fd_, {buffer_.get(), used_}, extra, policy_.largestWrite));
  }
  written_ += used_ + extra.size();
  // Dropped also on failure: what the disk refused is lost to it anyway.
  used_ = 0;
}

bool BackgroundWriter::StartThread() {
  try {
    thread_ = StartThreadWithoutSignals([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void BackgroundWriter::WaitForThread() {
  if (!thread_.joinable()) return;
  // Awake only once the thread has shown a CPU of its own, or the wait may keep it from it.
  if (ownCpu_.load(std::memory_order_relaxed)) {
    (void)WaitAwake(policy_.awakeWait, [this] { return !busy_.load(std::memory_order_acquire); });
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  Note(std::exchange(jobError_, 0));
}

void BackgroundWriter::StopThread() {
  if (!thread_.joinable()) return;
  WaitForThread();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWriter::WriteHereFromNowOn() {
  StopThread();
  spare_.reset();
  rested_.reset();
  spareCapacity_ = 0;
  writesHere_ = true;
}

void BackgroundWriter::Run() {
  const auto started = std::chrono::steady_clock::now();
  const auto waitedAtStart = RunQueueWait();
  int writes = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!busy_ && !stopping_ && ownCpu_) {
      lock.unlock();
      (void)WaitAwake(policy_.awakeWait, [this] {
        return busy_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_acquire);
      });
      lock.lock();
    }
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    const std::string_view job = job_;
    lock.unlock();
    const int error = WriteEveryByte(fd_, job, {}, policy_.largestWrite);
    // Whether the thread had to wait for a CPU a good part of its time so far; where the kernel
    // does not tell, it is never known to have a CPU of its own.
    bool crowded = false;
    const bool checked = ++writes % policy_.crowdedCheckWrites == 0 && waitedAtStart;
    if (checked) {
      const auto waited = RunQueueWait();
      const auto elapsed = std::chrono::steady_clock::now() - started;
      crowded = waited && (*waited - *waitedAtStart) * 100 >= elapsed * policy_.crowdedPercent;
    }
    lock.lock();
    jobError_ = error;
    if (checked) ownCpu_ = !crowded;
    if (crowded) crowded_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace korvelt
