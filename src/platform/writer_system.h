// What the background writer asks of the system.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/file_descriptor.h"

namespace korvelt {

/// Writes every byte of both pieces, through partial writes and interruptions alike: a signal
/// ends the run, and what was buffered before it still belongs in the file. No write asks for
/// more than largestWrite. Gives 0 or the system's error number.
int WriteEveryByte(const FileDescriptor& fd, std::string_view first, std::string_view second,
                   std::size_t largestWrite);

/// Cuts the file to size bytes and goes on writing there. Gives 0 or the system's error number.
int TruncateTo(const FileDescriptor& fd, std::uint64_t size);

/// How long the calling thread has been ready to run without a CPU to run on; nothing where the
/// system does not tell.
std::optional<std::chrono::nanoseconds> RunQueueWait();

/// True when the process may run on one CPU only: there a writer thread would only take turns
/// with the conversion, and pay for the switches.
bool ProcessRunsOnOneCpu();

/// A thread that no signal is delivered to: they stay the main thread's. Throws as std::thread
/// does.
std::thread StartThreadWithoutSignals(std::function<void()> run);

}  // namespace korvelt
