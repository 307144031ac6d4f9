/*
 * Creates a uniquely named folder for a test and deletes the whole tree in the destructor,
 * ignoring errors there.
 */
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace mrth::test {

void TempDir::PreferMemoryBacked() {
    std::error_code error;
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error))
        ::setenv("TMPDIR", "/dev/shm", 0);
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mrth-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern is the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restore write permission first: tests make read-only folders.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because permissions() would follow them out of the tree. The iterator
        // enters a folder only on the next increment, when the added permissions already apply.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace mrth::test
