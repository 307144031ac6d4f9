#pragma once
// Catches GL calls made on a thread with no GL context current: undefined
// on real drivers, even where Mesa lets them pass. Once installed, every
// entry of the dispatch table that the driver fills is wrapped by a check
// that reports such a call (its function and thread) and then forwards it.
// The GL test binaries install it before their first test (see
// GlContextCheckTestHook.cpp), so any test that makes one fails.

#include <cstdint>

namespace mrth::test {

// Told of each call from a context-less thread, on that thread.
using GlContextViolationHandler = void (*)(const char* function, std::uint64_t thread);

// Wraps the table once it is filled (at once when it already is); the
// handler replaces any earlier one.
void InstallGlContextCheck(GlContextViolationHandler handler);

// Calls reported since the process started.
std::uint64_t GlContextViolationCount();

}  // namespace mrth::test
