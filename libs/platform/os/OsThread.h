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

// Lets another thread run (sched_yield).
void YieldThread();

}  // namespace mrth::os
