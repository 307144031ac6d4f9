// Folder listings and the removal of whole trees. Every walk goes through
// folder descriptors (openat, fstatat without following, unlinkat), so a link
// inside a tree is removed or listed as itself and never leads outside it.

#include <atomic>
#include <cerrno>
#include <deque>
#include <string>

#include "core/Thread.h"
#include "platform/FileEntry.h"
#include "platform/FilePath.h"
#include "platform/os/OsFiles.h"

namespace mrth {

namespace {

// Sub-folders of one removal run on at most this many threads of their own
// (never the worker pool: its workers would wait on each other); a folder
// that finds none free is removed inline.
constexpr unsigned MaxRemovalThreads = 4;

class FolderFd {
public:
    FolderFd() = default;
    explicit FolderFd(int fd) : m_fd(fd) {}
    ~FolderFd() { Reset(); }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;

    int Get() const { return m_fd; }
    int* Out() {
        Reset();
        return &m_fd;
    }
    void Reset() {
        if (m_fd >= 0) static_cast<void>(os::CloseFile(m_fd));
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

bool DeleteContentsAt(int dirFd, FileError& error) {
    os::DirectoryStream stream;
    int result = stream.Open(dirFd);
    if (result != 0) {
        error.systemCode = result;
        return false;
    }
    while (const char* name = stream.Next(result)) {
        os::FileStatus status;
        result = os::StatAt(dirFd, name, status);
        if (result == ENOENT) continue;  // gone meanwhile
        if (result == 0 && status.isDirectory) {
            FolderFd child;
            result = os::OpenDirectoryAt(dirFd, name, *child.Out());
            if (result == 0) {
                if (!DeleteContentsAt(child.Get(), error)) return false;
                child.Reset();
                result = os::UnlinkAt(dirFd, name, true);
            }
        } else if (result == 0) {
            result = os::UnlinkAt(dirFd, name, false);
        }
        if (result != 0) {
            error.systemCode = result;
            return false;
        }
    }
    if (result != 0) {
        error.systemCode = result;
        return false;
    }
    return true;
}

std::int32_t ListTreeAt(int dirFd, std::list<FileEntry>& entries, TreeDepth depth, const FilePath* prefix) {
    os::DirectoryStream stream;
    int result = stream.Open(dirFd);
    if (result != 0) return result;
    std::int32_t lastError = 0;
    while (const char* name = stream.Next(result)) {
        os::FileStatus status;
        const int statResult = os::StatAt(dirFd, name, status);
        if (statResult != 0) {
            if (statResult != ENOENT) lastError = statResult;
            continue;
        }
        FileEntry& entry = entries.emplace_back();
        entry.relativePath = prefix != nullptr ? FilePath::Combine(*prefix, name) : FilePath(name);
        entry.modifiedTime = status.modifiedSeconds;
        entry.size = status.size;
        if ((status.mode & os::OwnerWriteBit) == 0) entry.attributes |= FileAttributeReadOnly;
        if (name[0] == '.') entry.attributes |= FileAttributeHidden;
        if (status.isDirectory) entry.attributes |= FileAttributeDirectory;

        if (depth == TreeDepth::Recursive && status.isDirectory) {
            FolderFd child;
            const int openResult = os::OpenDirectoryAt(dirFd, name, *child.Out());
            // entries may grow below: copy the prefix out of the list first.
            const FilePath childPrefix = entry.relativePath;
            const std::int32_t childResult =
                openResult != 0 ? openResult : ListTreeAt(child.Get(), entries, depth, &childPrefix);
            if (childResult != 0) lastError = childResult;
        }
    }
    return result != 0 ? result : lastError;
}

class TreeRemoval {
public:
    // Removes everything inside dirFd; answers the number of files deleted.
    std::uint64_t RemoveContents(int dirFd);

private:
    struct SubFolder {
        std::string name;
        Thread thread;
        std::uint64_t deleted = 0;
    };

    bool TakeThread();
    void ReleaseThread() { m_threadsInUse.fetch_sub(1); }
    // Removes the sub-folder's contents and then the sub-folder itself.
    void RemoveSubFolder(int parentFd, SubFolder& folder);

    std::atomic<unsigned> m_threadsInUse{0};
};

bool TreeRemoval::TakeThread() {
    unsigned inUse = m_threadsInUse.load();
    while (inUse < MaxRemovalThreads) {
        if (m_threadsInUse.compare_exchange_weak(inUse, inUse + 1)) return true;
    }
    return false;
}

void TreeRemoval::RemoveSubFolder(int parentFd, SubFolder& folder) {
    FolderFd child;
    if (os::OpenDirectoryAt(parentFd, folder.name.c_str(), *child.Out()) == 0) {
        folder.deleted = RemoveContents(child.Get());
        child.Reset();
    }
    static_cast<void>(os::UnlinkAt(parentFd, folder.name.c_str(), true));  // failure ignored
}

std::uint64_t TreeRemoval::RemoveContents(int dirFd) {
    std::uint64_t deleted = 0;
    std::deque<SubFolder> folders;  // stable addresses for the threads
    os::DirectoryStream stream;
    int result = stream.Open(dirFd);
    if (result == 0) {
        while (const char* name = stream.Next(result)) {
            os::FileStatus status;
            if (os::StatAt(dirFd, name, status) != 0) continue;
            if (!status.isDirectory) {
                // Files and links alike: the name itself goes, whatever it points at.
                if (os::UnlinkAt(dirFd, name, false) == 0) ++deleted;
                continue;
            }
            // A folder without owner permissions cannot be emptied: give them back.
            if ((status.mode & os::OwnerAllBits) != os::OwnerAllBits) {
                static_cast<void>(os::ChangeModeAt(dirFd, name, (status.mode & os::PermissionBits) | os::OwnerAllBits));
            }
            SubFolder& folder = folders.emplace_back();
            folder.name = name;
            bool started = false;
            if (TakeThread()) {
                started = folder.thread.Start("RemoveTree", [this, dirFd, &folder] {
                    RemoveSubFolder(dirFd, folder);
                    ReleaseThread();
                });
                if (!started) ReleaseThread();  // no thread to be had: remove it here
            }
            if (!started) RemoveSubFolder(dirFd, folder);
        }
    }
    for (SubFolder& folder : folders) {
        if (folder.thread.Joinable()) static_cast<void>(folder.thread.Join());
        deleted += folder.deleted;
    }
    return deleted;
}

}  // namespace

bool FilePath::IsEmptyDirectory() const {
    if (!IsDirectory()) return false;
    FolderFd fd;
    if (os::OpenDirectory(CStr(), os::FollowLinks::Yes, *fd.Out()) != 0) return true;
    os::DirectoryStream stream;
    if (stream.Open(fd.Get()) != 0) return true;
    int result = 0;
    return stream.Next(result) == nullptr;
}

bool FilePath::DeleteContents(FileError& error) const {
    error.Clear();
    // The folder named here may be a link to the real one; nothing below it
    // is ever followed.
    FolderFd fd;
    const int result = os::OpenDirectory(CStr(), os::FollowLinks::Yes, *fd.Out());
    if (result != 0) {
        error.systemCode = result;
        return false;
    }
    return DeleteContentsAt(fd.Get(), error);
}

std::vector<FilePath> FilePath::ListDirectory() const {
    std::vector<FilePath> paths;
    FolderFd fd;
    if (os::OpenDirectory(CStr(), os::FollowLinks::Yes, *fd.Out()) != 0) return paths;
    os::DirectoryStream stream;
    if (stream.Open(fd.Get()) != 0) return paths;
    int result = 0;
    while (const char* name = stream.Next(result)) paths.push_back(Combine(*this, name));
    return paths;
}

std::int32_t FilePath::ListTree(std::list<FileEntry>& entries, TreeDepth depth, const FilePath* prefix) const {
    FolderFd fd;
    const int result = os::OpenDirectory(CStr(), os::FollowLinks::Yes, *fd.Out());
    if (result != 0) return result;
    return ListTreeAt(fd.Get(), entries, depth, prefix);
}

std::uint64_t FilePath::RemoveTreeParallel() const {
    std::uint64_t deleted = 0;
    {
        // Not followed even here: a link named as the tree is left alone.
        FolderFd fd;
        if (os::OpenDirectory(CStr(), os::FollowLinks::No, *fd.Out()) == 0) {
            TreeRemoval removal;
            deleted = removal.RemoveContents(fd.Get());
        }
    }
    static_cast<void>(os::RemoveEmptyDirectory(CStr()));  // failure ignored
    return deleted;
}

}  // namespace mrth
