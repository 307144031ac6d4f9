#pragma once
// Small helpers for the test tools' file descriptors.

#include <unistd.h>

namespace mrth::test {

// Closes the descriptor if open and marks it closed (-1).
inline void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace mrth::test
