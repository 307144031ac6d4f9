/*
 * Replaces a file by writing a temporary beside it and renaming that over the target. Create opens
 * the temporary, and Commit syncs, closes and renames it once the caller has filled it. A failed
 * step, or destruction without a commit, leads to Abandon, which removes the temporary.
 * RemoveStale clears temporaries left by runs that ended before either happened, judging them by
 * name and age.
 */
#include "platform/ReplacementFile.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "core/LogManager.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsLocalTime.h"

namespace mrth {

namespace {

// Shared by the whole process: the hook set here applies to the Commit of every instance.
std::atomic<ReplacementFile::BeforeRenameHook> g_beforeRename{nullptr};

// What mkostemp puts in place of "XXXXXX".
constexpr std::string_view UniqueSuffix = ".XXXXXX";

bool IsUniqueLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::unique_ptr<ReplacementFile> ReplacementFile::Create(const FilePath& target, FileError& error) {
    error.Clear();
    if (target.IsEmpty()) {
        error.crtError = ENOENT;
        return nullptr;
    }
    // Keeping the temporary in the target's own folder keeps the rename within one file system,
    // which replacing in one step requires.
    std::string name(target.View());
    name += UniqueSuffix;
    int fd = -1;
    // The unique letters are written into name itself, so it is the real path only after this
    // call.
    const int result = os::CreateUniqueFile(name.data(), fd);
    if (result != 0) {
        error.crtError = result;
        return nullptr;
    }
    File file;
    file.SetPath(FilePath(name));
    file.Adopt(fd);
    return std::unique_ptr<ReplacementFile>(new ReplacementFile(std::move(file), target));
}

ReplacementFile::ReplacementFile(File file, FilePath target)
    : m_file(std::move(file)), m_target(std::move(target)) {}

ReplacementFile::~ReplacementFile() {
    if (!m_done) Abandon();
}

void ReplacementFile::Abandon() {
    // Set first so the destructor does not unlink the name again, when another file might already
    // have it.
    m_done = true;
    static_cast<void>(m_file.Close());
    static_cast<void>(os::UnlinkFile(m_file.Path().CStr()));
}

bool ReplacementFile::Commit(FileError& error) {
    error.Clear();
    if (m_done || !m_file.IsOpen()) {
        error.crtError = EBADF;
        return false;
    }
    // The content must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!m_file.Sync()) {
        error.crtError = EIO;
        Abandon();
        return false;
    }
    if (!m_file.Close()) {
        error.crtError = EIO;
        Abandon();
        return false;
    }
    const BeforeRenameHook hook = g_beforeRename.load();
    // Last point at which the target is still untouched; a hook that returns false cancels the
    // commit.
    if (hook != nullptr && !hook()) {
        error.crtError = ECANCELED;
        Abandon();
        return false;
    }
    const int result = os::RenameReplace(m_file.Path().CStr(), m_target.CStr());
    if (result != 0) {
        error.systemCode = result;
        Abandon();
        return false;
    }
    // The temporary name is gone now, so the destructor has nothing to abandon.
    m_done = true;
    // The rename itself reaches the disk with the folder; the new file is
    // whole whether or not this succeeds.
    const FilePath folder = m_target.GetParent();
    // With an empty parent, "/save" syncs "/" and "save" syncs the current folder.
    const char* folderName =
        folder.IsEmpty() ? (m_target.View().starts_with('/') ? "/" : ".") : folder.CStr();
    static_cast<void>(os::SyncFolder(folderName));
    return true;
}

void ReplacementFile::SetBeforeRenameHook(BeforeRenameHook hook) {
    g_beforeRename.store(hook);
}

bool ReplacementFile::IsReplacementName(std::string_view name, std::string_view& target) {
    if (name.size() <= UniqueSuffix.size()) return false;
    // The suffix is 7 characters long: "save.dat.a1B2c3" has 15, so dot is 8 and target becomes
    // "save.dat". The target is a view into name and lives no longer than its characters.
    const std::size_t dot = name.size() - UniqueSuffix.size();
    if (name[dot] != '.') return false;
    for (const char c : name.substr(dot + 1))
        if (!IsUniqueLetter(c)) return false;
    target = name.substr(0, dot);
    return true;
}

std::size_t ReplacementFile::RemoveStale(const FilePath& folder, const TargetName& isTarget) {
    return RemoveStale(folder, isTarget, os::WallClockSeconds());
}

std::size_t ReplacementFile::RemoveStale(const FilePath& folder, const TargetName& isTarget,
                                         std::int64_t nowSeconds) {
    if (folder.IsEmpty() || !isTarget) return 0;
    int folderFd = -1;
    if (os::OpenDirectory(folder.CStr(), os::FollowLinks::Yes, folderFd) != 0) return 0;
    // Names are collected first and removed after the listing has closed, so the folder does not
    // change while it is read.
    std::vector<std::string> stale;
    {
        os::DirectoryStream names;
        if (names.Open(folderFd) == 0) {
            int error = 0;
            while (const char* name = names.Next(error)) {
                std::string_view target;
                if (!IsReplacementName(name, target) || !isTarget(target)) continue;
                // The entry itself: a link is never followed.
                os::FileStatus status;
                if (os::StatAt(folderFd, name, status) != 0 || !status.isRegular) continue;
                const std::int64_t age = nowSeconds - status.modifiedSeconds;
                // Young files are kept, since a save may still be writing them. A date ahead of
                // the clock by the limit or more also counts as stale; otherwise such a file would
                // stay until the clock caught up.
                if (age < StaleAfterSeconds && age > -StaleAfterSeconds) continue;
                stale.emplace_back(name);
            }
        }
    }
    std::size_t removed = 0;
    for (const std::string& name : stale) {
        // Removes the name, whatever it has become since: never what a link points at.
        if (os::UnlinkAt(folderFd, name.c_str(), false) != 0) continue;
        ++removed;
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "%s/%s removed: a save that never finished left it",
                                   folder.CStr(), name.c_str());
    }
    static_cast<void>(os::CloseFile(folderFd));
    return removed;
}

std::size_t ReplacementFile::RemoveStaleOf(const FilePath& target) {
    const std::string_view path = target.View();
    const std::size_t slash = path.find_last_of('/');
    // "saves/a.dat" gives the name "a.dat" in folder "saves"; a bare "a.dat" is looked for in the
    // current folder.
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const FilePath folder = slash == std::string_view::npos ? FilePath(".") : target.GetParent();
    return RemoveStale(folder, [&name](std::string_view candidate) { return candidate == name; });
}

}  // namespace mrth
