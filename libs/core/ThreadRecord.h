#pragma once
// The calling thread's identity as the log prefix and crash reports show it.
// The record is plain thread-local data, safe to read in a signal handler.

#include <cstddef>
#include <cstdint>

namespace mrth {

constexpr std::size_t MaxThreadNameChars = 127;

namespace detail {
// The cached id, 0 until first asked. Constant-initialised, so reading it
// runs no initialisation function; inline, so hot paths (recording a draw)
// read it without a call.
inline constinit thread_local std::uint64_t t_threadId = 0;
std::uint64_t FetchThreadId();
}  // namespace detail

// Kernel thread id, fetched once per thread and cached.
inline std::uint64_t CurrentThreadId() {
    const std::uint64_t id = detail::t_threadId;
    return id != 0 ? id : detail::FetchThreadId();
}

// The full name given with SetCurrentThreadName, or null for an unnamed thread.
const char* CurrentThreadName();
// The name crash reports give the calling thread: its own, or for the main
// thread before it has named itself (a fatal error at start-up) "Main";
// null for any other unnamed thread.
const char* ReportedThreadName();
constexpr const char* MainThreadName = "Main";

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
