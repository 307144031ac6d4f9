/*
 * Maps the two stream names to the process's descriptors, tells whether one is a terminal, writes
 * to them unbuffered, and detects a tracer from the kernel's status text.
 */
#include "platform/os/OsConsole.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mrth::os {
namespace {

int Descriptor(Stream stream) {
    return stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool IsTerminal(Stream stream) {
    return ::isatty(Descriptor(stream)) == 1;
}

bool IsDebuggerAttached() {
    // /proc/self/status carries "TracerPid:\t<pid>"; non-zero means traced.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    std::size_t used = 0;
    for (;;) {
        // One byte is held back for the terminator that strstr needs.
        const ssize_t got = ::read(fd, buffer + used, sizeof(buffer) - 1 - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
        if (used == sizeof(buffer) - 1) break;
    }
    ::close(fd);
    buffer[used] = '\0';
    const char* field = std::strstr(buffer, "TracerPid:");
    if (field == nullptr) return false;
    // strtol skips the tab, so "TracerPid:\t1234" gives 1234 and true, and a 0 gives false.
    return std::strtol(field + std::strlen("TracerPid:"), nullptr, 10) != 0;
}

void WriteAll(Stream stream, const char* bytes, std::size_t length) {
    const int fd = Descriptor(stream);
    while (length > 0) {
        const ssize_t wrote = ::write(fd, bytes, length);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            // Any other error drops the remaining bytes without a report to the caller.
            return;
        }
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
}

}  // namespace mrth::os
