#pragma once
// A full disk for a scope: the process may write files up to a size, and a
// write past it fails (EFBIG) instead of ending the process. Put back when
// the object goes. Not for tests with threads that write files.

#include <sys/resource.h>

#include <cstdint>

namespace mrth::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t maxFileBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set; nothing is limited then.
    bool Set() const { return m_set; }

private:
    struct rlimit m_before {};
    void (*m_signalBefore)(int) = nullptr;
    bool m_set = false;
};

}  // namespace mrth::test
