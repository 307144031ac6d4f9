#pragma once
// The set-up the GL benchmarks share: a hidden window with the device's
// main context on it, made once for the whole run. A run without a display
// ends at once with a message, since nothing can be measured.

#include <memory>

#include "platform/os/OsGlWindow.h"

namespace mrth::test {

// size × size; threaded gives the context a render thread of its own.
std::unique_ptr<os::OsGlWindow> CreateBenchMainContext(int size, bool threaded);

}  // namespace mrth::test
