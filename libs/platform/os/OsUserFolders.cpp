#include "platform/os/OsUserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/os/OsChildProcess.h"

namespace mrth::os {

namespace {

// Longer answers are not a path this program could use.
constexpr std::size_t MaxToolAnswerBytes = 4096;

std::string AbsoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    // The XDG rules say a relative value is invalid and must be ignored.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::string BelowHome(const char* relative) {
    std::string home = HomeFolder();
    if (home.empty()) return {};
    if (home.back() != '/') home += '/';
    return home + relative;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string HomeFolder() {
    std::string home = AbsoluteEnvironmentPath("HOME");
    if (!home.empty()) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return found->pw_dir;
}

std::string UserCacheFolder() {
    std::string folder = AbsoluteEnvironmentPath("XDG_CACHE_HOME");
    return folder.empty() ? BelowHome(".cache") : folder;
}

std::string UserDataFolder() {
    std::string folder = AbsoluteEnvironmentPath("XDG_DATA_HOME");
    return folder.empty() ? BelowHome(".local/share") : folder;
}

std::string UserConfigFolder() {
    std::string folder = AbsoluteEnvironmentPath("XDG_CONFIG_HOME");
    return folder.empty() ? BelowHome(".config") : folder;
}

std::string UserPicturesFolder() {
    const std::string home = HomeFolder();
    ChildOutput answer;
    if (RunCapturingOutput({"xdg-user-dir", "PICTURES"}, MaxToolAnswerBytes, answer) ==
            ChildRun::Exited &&
        answer.exitCode == 0 && !answer.truncated) {
        std::string path = answer.output;
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        path = WithoutTrailingSlashes(std::move(path));
        if (!path.empty() && path[0] == '/' && path.find('\n') == std::string::npos &&
            path != WithoutTrailingSlashes(home)) {
            return path;
        }
    }
    std::string pictures = BelowHome("Pictures");
    return IsFolder(pictures) ? pictures : std::string();
}

}  // namespace mrth::os
