#include "platform/os/OsFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace mrth::os {

namespace {

void FillStatus(const struct stat& st, FileStatus& out) {
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isSymlink = S_ISLNK(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.ownerId = static_cast<std::uint32_t>(st.st_uid);
    out.mode = static_cast<std::uint32_t>(st.st_mode);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

int OpenFlagsFor(std::uint32_t flags) {
    int result = O_CLOEXEC;
    if (flags & OpenReadWrite) {
        result |= O_RDWR;
    } else if (flags & OpenWrite) {
        result |= O_WRONLY;
    } else {
        result |= O_RDONLY;
    }
    if (flags & OpenCreate) result |= O_CREAT;
    if (flags & OpenTruncate) result |= O_TRUNC;
    if (flags & OpenAppend) result |= O_APPEND;
    if (flags & OpenExclusive) result |= O_EXCL;
    if (flags & OpenNonBlocking) result |= O_NONBLOCK;
    return result;
}

// Repeats a read or write (step, given the bytes done so far) until all
// bytes moved or it moved none (end of file), retrying interruptions.
// Answers the bytes moved, or minus errno on a failure.
template <typename Step>
std::int64_t TransferAll(std::uint64_t bytes, Step step) {
    std::uint64_t done = 0;
    while (done < bytes) {
        const ssize_t moved = step(done);
        if (moved < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (moved == 0) break;
        done += static_cast<std::uint64_t>(moved);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace

int StatPath(const char* path, FollowLinks follow, FileStatus& out) {
    struct stat st {};
    const int result = follow == FollowLinks::Yes ? ::stat(path, &st) : ::lstat(path, &st);
    if (result != 0) return errno;
    FillStatus(st, out);
    return 0;
}

int StatAt(int dirFd, const char* name, FileStatus& out) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    FillStatus(st, out);
    return 0;
}

int StatOpenFile(int fd, FileStatus& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    FillStatus(st, out);
    return 0;
}

int MakeDirectory(const char* path, std::uint32_t mode) {
    return ::mkdir(path, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int RemoveEmptyDirectory(const char* path) {
    return ::rmdir(path) == 0 ? 0 : errno;
}

int UnlinkFile(const char* path) {
    return ::unlink(path) == 0 ? 0 : errno;
}

int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without RENAME_NOREPLACE: check, then rename.
    struct stat st {};
    if (::lstat(to, &st) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int RenameReplace(const char* from, const char* to) {
    return ::rename(from, to) == 0 ? 0 : errno;
}

int OpenFile(const char* path, std::uint32_t flags, int& fd) {
    do {
        fd = ::open(path, OpenFlagsFor(flags), static_cast<mode_t>(PrivateFileMode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    if (flags & OpenRandomAccess) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return 0;
}

int OpenRegularFileBeneath(const char* folder, const char* relative, int& fd) {
    fd = -1;
    if (relative[0] == '/') return EACCES;
    const auto resolve = [](const char* path, std::string& out) {
        const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path, nullptr), &::free);
        if (!resolved) return errno;
        out = resolved.get();
        return 0;
    };
    std::string base;
    if (const int result = resolve(folder, base); result != 0) return result;
    std::string target;
    if (const int result = resolve((base + '/' + relative).c_str(), target); result != 0)
        return result;
    const std::string inside = base == "/" ? base : base + '/';
    if (target.size() <= inside.size() || target.compare(0, inside.size(), inside) != 0)
        return EACCES;
    // Without waiting, so that a FIFO put there cannot hold the caller.
    int opened = -1;
    do {
        opened = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return errno;
    struct stat st {};
    int result = ::fstat(opened, &st) == 0 ? 0 : errno;
    if (result == 0 && !S_ISREG(st.st_mode)) result = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    if (result == 0 && ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
        result = errno;
    if (result != 0) {
        ::close(opened);
        return result;
    }
    fd = opened;
    return 0;
}

namespace {

// What opening a user file came to: it is kept only as a regular file,
// checked on what was opened, so a rename in between changes nothing.
int KeepIfRegular(int error, int& fd, FileStatus& status) {
    if (error != 0) {
        fd = -1;
        // A folder opened to write fails before it can be looked at: it is
        // no regular file either.
        return error == EISDIR ? NotRegularFileError : error;
    }
    if (StatOpenFile(fd, status) != 0 || !status.isRegular) {
        ::close(fd);
        fd = -1;
        return NotRegularFileError;
    }
    return 0;
}

}  // namespace

int OpenRegularFile(const char* path, std::uint32_t flags, int& fd, FileStatus& status) {
    const std::uint32_t existing = (flags & ~(OpenCreate | OpenTruncate)) | OpenNonBlocking;
    // Reads of a regular file never wait, non-blocking or not.
    return KeepIfRegular(OpenFile(path, existing, fd), fd, status);
}

int OpenRegularFileForWriting(const char* path, std::uint32_t flags, int& fd,
                              FileStatus& status) {
    const std::uint32_t existing = (flags & ~(OpenCreate | OpenExclusive)) | OpenNonBlocking;
    int error = (flags & OpenExclusive) != 0 ? ENOENT : OpenFile(path, existing, fd);
    // Exclusive creation never follows a link: one to nothing fails with
    // EEXIST instead of creating its target.
    if (error == ENOENT && (flags & OpenCreate) != 0)
        error = OpenFile(path, existing | OpenCreate | OpenExclusive, fd);
    return KeepIfRegular(error, fd, status);
}

int OpenFileForDatabase(const char* path, int hostFlags, int mode, int& fd) {
    fd = -1;
    const bool readOnly = (hostFlags & O_ACCMODE) == O_RDONLY && (hostFlags & O_CREAT) == 0;
    // Files are asked for with O_NOFOLLOW; a folder to sync is not.
    const bool folderAllowed = readOnly && (hostFlags & O_NOFOLLOW) == 0;
    bool device = false;
    for (const char* name : {"/dev/urandom", "/dev/null"}) device |= std::strcmp(path, name) == 0;
    device &= readOnly;
    // O_NONBLOCK: opening a FIFO to read would wait for a writer. A device
    // of the system's is opened as asked; no descriptor reaches a child.
    const int flags = (device ? hostFlags : hostFlags | O_NONBLOCK | O_NOFOLLOW) | O_CLOEXEC;
    int opened = -1;
    do {
        opened = ::open(path, flags, static_cast<mode_t>(mode));
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        // A link in the last place (ELOOP), a folder opened to write
        // (EISDIR), a socket or a FIFO with no reader (ENXIO).
        const int error = errno;
        return error == ELOOP || error == EISDIR || error == ENXIO ? NotRegularFileError : error;
    }
    struct stat st {};
    int result = ::fstat(opened, &st) == 0 ? 0 : errno;
    const bool kept = S_ISREG(st.st_mode) || (folderAllowed && S_ISDIR(st.st_mode)) ||
                      (device && S_ISCHR(st.st_mode));
    if (result == 0 && !kept) result = NotRegularFileError;
    if (result == 0 && !device) {
        const int status = ::fcntl(opened, F_GETFL);
        if (status < 0 || ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK) != 0) result = errno;
    }
    if (result != 0) {
        ::close(opened);
        return result;
    }
    fd = opened;
    return 0;
}

RegularFileResult ReadOpenRegularFile(int fd, std::uint64_t maxBytes, Oversize oversize,
                                      std::string& contents) {
    contents.clear();
    RegularFileResult result;
    if (const int error = StatOpenFile(fd, result.status); error != 0) {
        result.error = error;
        return result;
    }
    if (!result.status.isRegular) {
        result.outcome = RegularFileRead::NotRegular;
        return result;
    }
    if (result.status.size > maxBytes && oversize == Oversize::Refuse) {
        result.outcome = RegularFileRead::TooLarge;
        return result;
    }
    // One byte past the cap tells a file that grew since its size was read.
    const std::uint64_t limit = maxBytes + 1;
    std::uint64_t capacity = std::min(result.status.size, maxBytes) + 1;
    std::uint64_t done = 0;
    for (;;) {
        contents.resize(static_cast<std::size_t>(capacity));
        const std::int64_t got = ReadFile(fd, contents.data() + done, capacity - done);
        if (got < 0) {
            contents.clear();
            result.error = static_cast<int>(-got);
            return result;
        }
        done += static_cast<std::uint64_t>(got);
        if (done < capacity || capacity == limit) break;
        capacity = std::min(capacity * 2, limit);
    }
    if (done > maxBytes) {
        result.outcome = RegularFileRead::TooLarge;
        if (oversize == Oversize::Refuse) {
            contents.clear();
            return result;
        }
        done = maxBytes;
    } else {
        result.outcome = RegularFileRead::Read;
    }
    contents.resize(static_cast<std::size_t>(done));
    return result;
}

RegularFileResult ReadRegularFile(const char* path, std::uint64_t maxBytes, Oversize oversize,
                                  std::string& contents) {
    contents.clear();
    int fd = -1;
    FileStatus status;
    const int error = OpenRegularFile(path, OpenRead, fd, status);
    if (error != 0) {
        RegularFileResult result;
        // A link loop leads to no file, as a link to nothing does.
        result.outcome = error == NotRegularFileError        ? RegularFileRead::NotRegular
                         : error == ENOENT || error == ELOOP ? RegularFileRead::Missing
                                                             : RegularFileRead::Failed;
        if (error != NotRegularFileError) result.error = error;
        return result;
    }
    const RegularFileResult result = ReadOpenRegularFile(fd, maxBytes, oversize, contents);
    ::close(fd);
    return result;
}

int CloseFile(int fd) {
    // Linux releases the descriptor even when close reports EINTR: never retry.
    return ::close(fd) == 0 ? 0 : errno;
}

std::int64_t ReadFile(int fd, void* buffer, std::uint64_t bytes) {
    auto* out = static_cast<unsigned char*>(buffer);
    return TransferAll(bytes,
                       [&](std::uint64_t done) { return ::read(fd, out + done, bytes - done); });
}

std::int64_t WriteFile(int fd, const void* buffer, std::uint64_t bytes) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    return TransferAll(bytes,
                       [&](std::uint64_t done) { return ::write(fd, in + done, bytes - done); });
}

std::int64_t ReadFileAt(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    return TransferAll(bytes, [&](std::uint64_t done) {
        return ::pread(fd, out + done, bytes - done, static_cast<off_t>(offset + done));
    });
}

std::int64_t WriteFileAt(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    return TransferAll(bytes, [&](std::uint64_t done) {
        return ::pwrite(fd, in + done, bytes - done, static_cast<off_t>(offset + done));
    });
}

int CreateUniqueFile(char* pathTemplate, int& fd) {
    // mkostemp creates the file 0600.
    do {
        fd = ::mkostemp(pathTemplate, O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

int SyncFile(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

int SyncFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int LockByteNoWait(int fd, std::uint64_t offset) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
    lock.l_pid = 0;  // must be 0 for open-file-description locks
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

std::int64_t SeekFile(int fd, std::int64_t offset, SeekFrom from) {
    const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
    return position < 0 ? -errno : static_cast<std::int64_t>(position);
}

int FileSize(int fd, std::uint64_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int OpenDirectory(const char* path, FollowLinks follow, int& fd) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == FollowLinks::No ? O_NOFOLLOW : 0);
    fd = ::open(path, flags);
    return fd < 0 ? errno : 0;
}

int OpenDirectoryAt(int dirFd, const char* name, int& fd) {
    fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int UnlinkAt(int dirFd, const char* name, bool isDirectory) {
    return ::unlinkat(dirFd, name, isDirectory ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int ChangeModeAt(int dirFd, const char* name, std::uint32_t mode) {
    // Fails (ENOTSUP) on a link, and without /proc: never falls back to following.
    return ::fchmodat(dirFd, name, static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

DirectoryStream::~DirectoryStream() {
    if (m_dir != nullptr) ::closedir(static_cast<DIR*>(m_dir));
}

int DirectoryStream::Open(int dirFd) {
    if (m_dir != nullptr) {
        ::closedir(static_cast<DIR*>(m_dir));
        m_dir = nullptr;
    }
    // fdopendir takes the descriptor it is given; give it a copy so the
    // caller's stays usable for the *at calls.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int error = errno;
        ::close(copy);
        return error;
    }
    // The copy shares the read position with the original: start at the top.
    ::rewinddir(dir);
    m_dir = dir;
    return 0;
}

const char* DirectoryStream::Next(int& error) {
    error = 0;
    if (m_dir == nullptr) {
        error = EBADF;
        return nullptr;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(static_cast<DIR*>(m_dir));
        if (entry == nullptr) {
            error = errno;
            return nullptr;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        return name;
    }
}

}  // namespace mrth::os
