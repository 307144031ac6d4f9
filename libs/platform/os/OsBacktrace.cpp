#include "platform/os/OsBacktrace.h"

#include <execinfo.h>

#include <climits>

namespace mrth::os {

std::size_t CaptureBacktrace(void** frames, std::size_t maxFrames) {
    if (frames == nullptr || maxFrames == 0) return 0;
    const int limit = maxFrames > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                                     : static_cast<int>(maxFrames);
    const int got = ::backtrace(frames, limit);
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

}  // namespace mrth::os
