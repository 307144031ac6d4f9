/*
 * Fills a caller's buffer from the kernel's random source, looping until the last byte.
 */
#include "platform/os/OsRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace mrth::os {

bool FillRandomBytes(void* out, std::size_t length) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (length > 0) {
        const ssize_t got = ::getrandom(bytes, length, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // getrandom may give fewer bytes than asked; continue behind them.
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace mrth::os
