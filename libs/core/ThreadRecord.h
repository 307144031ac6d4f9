#pragma once
// The calling thread's identity as the log prefix and crash reports show it.
// The record is plain thread-local data, safe to read in a signal handler.

#include <cstddef>
#include <cstdint>

namespace mrth {

constexpr std::size_t MaxThreadNameChars = 127;

// Kernel thread id, fetched once per thread and cached.
std::uint64_t CurrentThreadId();

// The full name given with SetCurrentThreadName, or null for an unnamed thread.
const char* CurrentThreadName();

// Keeps the full name (up to MaxThreadNameChars) in the record and gives the
// OS its first 15 characters. The name is also listed process-wide (until
// the thread ends) for FindThreadName.
void SetCurrentThreadName(const char* name);

// The full name a live thread of the process gave itself, copied into out
// (cut to fit, terminated); false when it named none. Reads without locks
// or allocation, for crash reports.
bool FindThreadName(std::uint64_t id, char* out, std::size_t size);

// The main thread: recorded during static initialisation and again by the
// application when its frame loop starts.
void SetMainThreadId(std::uint64_t id);
std::uint64_t MainThreadId();
bool IsMainThread();

}  // namespace mrth
