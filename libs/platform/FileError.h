#pragma once
// The error out-parameter of file operations: the errno of a run-time call
// and the system code of a file-system call. A failure sets one of the two
// and leaves the other 0; a success that touches the record clears both.

#include <cstdint>

namespace mrth {

// System codes given without a system call.
constexpr std::int32_t FileErrorNotAFile = 1006;
constexpr std::int32_t FileErrorNotADirectory = 267;
constexpr std::int32_t FileErrorDirectoryNotEmpty = 41;

struct FileError {
    std::int32_t crtError = 0;   // errno of open/read/write
    std::int32_t systemCode = 0; // errno of mkdir/rmdir/unlink/rename, or a code above

    void Clear() {
        crtError = 0;
        systemCode = 0;
    }
};

}  // namespace mrth
