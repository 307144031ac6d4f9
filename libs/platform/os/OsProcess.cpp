/*
 * Answers questions about the running process straight from the kernel, keeping no state between
 * calls.
 */
#include "platform/os/OsProcess.h"

#include <unistd.h>

#include <vector>

namespace mrth::os {

std::string ExecutablePath() {
    // readlink gives no length up front: grow until the link fits.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink cuts a long link without saying so; a completely filled buffer may hold a cut
        // path, so only a shorter result counts.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        if (buffer.size() >= 1 << 16) return {};
        buffer.resize(buffer.size() * 2);
    }
}

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

std::uint32_t CurrentUserId() {
    return static_cast<std::uint32_t>(::geteuid());
}

}  // namespace mrth::os
