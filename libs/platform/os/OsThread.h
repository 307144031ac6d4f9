#pragma once
// Thread identity and naming on the host.

#include <cstddef>
#include <cstdint>

namespace mrth::os {

// Kernel thread id of the calling thread (gettid).
std::uint64_t CurrentThreadId();

// Longest name the OS keeps for a thread, not counting the terminator.
constexpr std::size_t MaxOsThreadNameChars = 15;

// Gives the calling thread its OS-visible name, cut to MaxOsThreadNameChars.
void SetCurrentThreadOsName(const char* name);

// The kernel ids of the process's threads, at most capacity of them, into
// ids; returns how many were written. Without allocating, so that a crash
// report can list them.
std::size_t ListProcessThreads(std::uint64_t* ids, std::size_t capacity);

// The OS-visible name of the process's thread id into out (cut to fit,
// always terminated); false when the thread is gone. Without allocating.
bool ThreadOsName(std::uint64_t id, char* out, std::size_t size);

// Lets another thread run (sched_yield).
void YieldThread();

// Smallest alternate signal stack a thread we start gets; the crash handler
// runs on it, so a stack overflow can still be reported.
constexpr std::size_t MinAlternateSignalStackBytes = 64 * 1024;

// Gives the calling thread an alternate signal stack of at least
// MinAlternateSignalStackBytes (handlers installed with SA_ONSTACK run on it).
// Returns a handle for RemoveAlternateSignalStack, or null when the stack
// could not be made. The previous stack is kept and comes back on removal.
[[nodiscard]] void* InstallAlternateSignalStack();

// The size of the calling thread's alternate signal stack; 0 when it has none.
std::size_t AlternateSignalStackBytes();

// Restores the stack that was current before the install and releases ours.
// Must run on the thread that installed it; null does nothing.
void RemoveAlternateSignalStack(void* handle);

// Arranges for the host libraries' storage of the calling thread to be
// released when the thread ends: SDL keeps a thread's error text and current
// GL context per thread and frees that itself only on threads it started.
// Once per thread; later calls do nothing.
void ReleaseHostThreadStateAtExit();

// Moves the calling thread to real-time (SCHED_FIFO) scheduling at the top
// priority. False when the process lacks the privilege; the thread then
// keeps its normal priority.
bool SetCurrentThreadTimeCritical();

// Sets the nice value of one thread (a kernel thread id, as CurrentThreadId
// gives) with setpriority: background threads go below normal priority.
// False when the OS refuses it.
bool SetThreadNice(std::uint64_t threadId, int nice);

}  // namespace mrth::os
