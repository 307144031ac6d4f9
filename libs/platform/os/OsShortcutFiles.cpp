/*
 * Finds the user's applications folder from the environment, and reads and replaces small files
 * whole. A replacement goes through a temporary file that takes the target's name only after its
 * bytes are written, synced and closed; on failure the old file stays.
 */
#include "platform/os/OsShortcutFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/OsFiles.h"

namespace mrth::os {
namespace {

// An unset, empty or relative value gives an empty string, so the caller falls through to its next
// choice.
std::string AbsoluteEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

bool WriteAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

std::string UserApplicationsFolder() {
    const std::string dataHome = AbsoluteEnvironment("XDG_DATA_HOME");
    if (!dataHome.empty()) return dataHome + "/applications";
    const std::string home = AbsoluteEnvironment("HOME");
    if (!home.empty()) return home + "/.local/share/applications";
    return {};
}

SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents) {
    const RegularFileResult read =
        ReadRegularFile(path.c_str(), maxBytes, Oversize::Refuse, contents);
    if (read.outcome == RegularFileRead::Read) return SmallFileRead::Read;
    return read.outcome == RegularFileRead::Missing ? SmallFileRead::Missing
                                                    : SmallFileRead::Failed;
}

bool ReplaceFileContents(const std::string& path, std::string_view contents, unsigned mode) {
    // The temporary sits in the same folder because rename cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file for its owner only, so the mode is set explicitly. The sync comes
    // before the rename, so that the new name does not reach the disk ahead of the contents.
    const bool written = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAllTo(fd, contents) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace mrth::os
