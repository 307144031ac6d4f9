#include "platform/os/OsShortcutFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/OsFiles.h"

namespace mrth::os {
namespace {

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
    contents.clear();
    int fd = -1;
    FileStatus status;
    const int error = OpenRegularFile(path.c_str(), OpenRead, fd, status);
    if (error != 0) return error == ENOENT ? SmallFileRead::Missing : SmallFileRead::Failed;
    bool ok = true;
    char chunk[4096];
    while (ok) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (static_cast<std::size_t>(got) > maxBytes - contents.size()) {
            ok = false;
            break;
        }
        contents.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!ok) contents.clear();
    return ok ? SmallFileRead::Read : SmallFileRead::Failed;
}

bool ReplaceFileContents(const std::string& path, std::string_view contents, unsigned mode) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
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
