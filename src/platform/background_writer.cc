#include "platform/background_writer.h"

#include <sched.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace korvelt {
namespace {

/// Writes every byte of both pieces, through partial writes and interruptions alike: a signal
/// ends the run, and what was buffered before it still belongs in the file. Gives 0 or errno.
int WriteEveryByte(int fd, std::string_view first, std::string_view second) {
  iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()}};
  iovec* next = pieces;
  int left = 2;
  for (;;) {
    while (left > 0 && next->iov_len == 0) {
      ++next;
      --left;
    }
    if (left == 0) return 0;
    iovec part[2];
    int parts = 0;
    for (std::size_t room = BackgroundWriter::kLargestWrite; parts < left && room > 0; ++parts) {
      part[parts] = {next[parts].iov_base, std::min(next[parts].iov_len, room)};
      room -= part[parts].iov_len;
    }
    const ssize_t written = ::writev(fd, part, parts);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;  // a file that takes nothing more is full
    auto rest = static_cast<std::size_t>(written);
    for (; left > 0 && rest >= next->iov_len; ++next, --left) rest -= next->iov_len;
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + rest;
      next->iov_len -= rest;
    }
  }
}

/// True when the process may run on one CPU only: there a writer thread would only take turns
/// with the conversion, and pay for the switches.
bool OnOneCpu() {
  cpu_set_t cpus;
  return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
}

/// The size of buffer a file of this many bytes is written through. Written here, a buffer
/// that stays in the cache between its copies in and out beats one that hands over seldom.
std::size_t BufferSizeFor(std::uint64_t fileSize, bool writesHere) {
  if (fileSize < BackgroundWriter::kBufferSize) return BackgroundWriter::kFirstBufferSize;
  if (fileSize < BackgroundWriter::kLargeFileSize || writesHere) {
    return BackgroundWriter::kMiddleBufferSize;
  }
  return BackgroundWriter::kBufferSize;
}

/// Waits until done() holds, awake, for a while: a hand-over is due soon, and a thread put to
/// sleep takes much longer to wake than the wait would have lasted. False when it did not come.
template <typename Done>
bool WaitAwake(Done done) {
  constexpr auto kWhile = std::chrono::microseconds(100);
  const auto until = std::chrono::steady_clock::now() + kWhile;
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
  if (failure_ == 0 && (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0 ||
                        ::lseek(fd_.get(), static_cast<off_t>(size), SEEK_SET) < 0)) {
    Note(errno);
  }
  written_ = size;
}

void BackgroundWriter::AllocateFirst() {
  buffer_ = Allocate(kFirstBufferSize);
  capacity_ = buffer_ ? kFirstBufferSize : 0;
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
  // Where memory is short, the file goes on with the buffers it has.
  const std::size_t size = BufferSizeFor(written_, writesHere_);
  if (capacity_ >= size) return;
  if (auto larger = Allocate(size)) {
    buffer_ = std::move(larger);
    capacity_ = size;
  }
}

void BackgroundWriter::Send() {
  // The first buffer is written here: a small file never needs a thread.
  if (capacity_ <= kFirstBufferSize) {
    WriteOut({});
    return;
  }
  if (!writesHere_ && !thread_.joinable() && (OnOneCpu() || !StartThread())) writesHere_ = true;
  if (!writesHere_ && spareCapacity_ < capacity_) {
    WaitForThread();  // the spare may still be in the thread's hands
    spare_ = Allocate(capacity_);
    spareCapacity_ = spare_ ? capacity_ : 0;
    if (!spare_) writesHere_ = true;
  }
  if (writesHere_) {
    WriteOut({});
    return;
  }
  WaitForThread();
  if (failure_ == 0) {
    {
      std::lock_guard lock(mutex_);
      job_ = {buffer_.get(), used_};
      busy_ = true;
    }
    changed_.notify_all();
    std::swap(buffer_, spare_);
    std::swap(capacity_, spareCapacity_);
    if (capacity_ == kBufferSize && spareCapacity_ == kBufferSize) {
      if (!triedRested_) {
        triedRested_ = true;
        rested_ = Allocate(kBufferSize);  // without it, two do
      }
      if (rested_) std::swap(buffer_, rested_);
    }
  }
  written_ += used_;
  used_ = 0;
}

void BackgroundWriter::WriteOut(std::string_view extra) {
  WaitForThread();
  if (failure_ == 0) Note(WriteEveryByte(fd_.get(), {buffer_.get(), used_}, extra));
  written_ += used_ + extra.size();
  // Dropped also on failure: what the disk refused is lost to it anyway.
  used_ = 0;
}

bool BackgroundWriter::StartThread() {
  // The thread takes the signal mask of the thread that starts it: signals stay the main one's.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    started = false;
  } catch (const std::bad_alloc&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

void BackgroundWriter::WaitForThread() {
  if (!thread_.joinable()) return;
  (void)WaitAwake([this] { return !busy_.load(std::memory_order_acquire); });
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

void BackgroundWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!busy_ && !stopping_) {
      lock.unlock();
      (void)WaitAwake([this] { return busy_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_acquire); });
      lock.lock();
    }
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    const std::string_view job = job_;
    lock.unlock();
    const int error = WriteEveryByte(fd_.get(), job, {});
    lock.lock();
    jobError_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace korvelt
