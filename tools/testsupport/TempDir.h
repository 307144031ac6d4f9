#pragma once
// A fresh private folder under $TMPDIR (or /tmp), removed with its contents
// when the object goes.

#include <string>

namespace mrth::test {

class TempDir {
public:
    // Makes later folders memory-backed (/dev/shm) when $TMPDIR is unset and
    // the host has one: for fuzzers whose every run writes and syncs files.
    static void PreferMemoryBacked();

    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path joined with a relative name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace mrth::test
