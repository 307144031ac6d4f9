#pragma once
// Files and folders on the host: thin POSIX calls that answer 0 or an errno.
// Descriptors are opened with O_CLOEXEC; new folders get 0700 and new files
// 0600, so the data we keep stays private to the user.

#include <cerrno>
#include <cstdint>
#include <string>

namespace mrth::os {

constexpr std::uint32_t PrivateFolderMode = 0700;
constexpr std::uint32_t PrivateFileMode = 0600;
constexpr std::uint32_t PermissionBits = 07777;
constexpr std::uint32_t OwnerWriteBit = 0200;
constexpr std::uint32_t OwnerAllBits = 0700;

struct FileStatus {
    bool isDirectory = false;
    bool isSymlink = false;
    bool isRegular = false;
    std::uint32_t ownerId = 0;            // the owning user's id
    std::uint32_t mode = 0;               // permission bits and type, as st_mode
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;     // since 1970
};

enum class FollowLinks { Yes, No };

// 0 or errno.
int StatPath(const char* path, FollowLinks follow, FileStatus& out);
// The entry itself, never what a link points at.
int StatAt(int dirFd, const char* name, FileStatus& out);
// The file behind an open descriptor: what was opened, even when the name
// has changed since.
int StatOpenFile(int fd, FileStatus& out);

int MakeDirectory(const char* path, std::uint32_t mode);
int RemoveEmptyDirectory(const char* path);
int UnlinkFile(const char* path);
// Fails with EEXIST when the target exists.
int RenameNoReplace(const char* from, const char* to);
// Replaces the target in one step: a reader sees the old file or the new one.
int RenameReplace(const char* from, const char* to);

// Open flags of our own, mapped to open(2)'s.
enum OpenFlag : std::uint32_t {
    OpenRead = 0,
    OpenWrite = 1u << 0,
    OpenReadWrite = 1u << 1,
    OpenCreate = 1u << 2,
    OpenTruncate = 1u << 3,
    OpenAppend = 1u << 4,
    OpenExclusive = 1u << 5,
    OpenRandomAccess = 1u << 6,   // read-ahead off
    // Opening does not wait (a FIFO with no writer); reads of a regular
    // file are unaffected.
    OpenNonBlocking = 1u << 7,
};

// 0 and a descriptor, or errno. Files are created with PrivateFileMode.
int OpenFile(const char* path, std::uint32_t flags, int& fd);
// An existing file read as outside input: opened without waiting (a FIFO in
// its place cannot block the caller) and kept only when it is a regular
// file. 0, the descriptor and what it is; else errno of the open, or
// NotRegularFileError (the descriptor closed again). Create and truncate
// flags are ignored.
constexpr int NotRegularFileError = EINVAL;
int OpenRegularFile(const char* path, std::uint32_t flags, int& fd, FileStatus& status);
// The same for a file that is written (and created when missing, if asked):
// opened without waiting and kept only when it is a regular file, which
// alone is truncated. A link is followed only to a file that exists: one to
// nothing answers EEXIST instead of creating its target. A folder answers
// NotRegularFileError.
int OpenRegularFileForWriting(const char* path, std::uint32_t flags, int& fd,
                              FileStatus& status);
// open(2) as a database library's own file layer calls it, flags and mode in
// open(2)'s terms, for the files it opens by itself beside a database
// (journals, logs, shared-memory files) as much as the database: opened
// without waiting and without following a link in the last place, and kept
// only when it is a regular file, checked on what was opened. Also kept: a
// folder opened read-only without O_NOFOLLOW (to sync its entries; files are
// asked for with it) and the system's own devices a library reads by name
// (/dev/urandom, /dev/null). 0 and a descriptor (close-on-exec, left
// blocking as asked), or errno: NotRegularFileError for anything else, a
// link or a FIFO alike.
int OpenFileForDatabase(const char* path, int hostFlags, int mode, int& fd);

// Reading a file of the user's folders whole, the one way every reader of
// them does it.
enum class RegularFileRead { Read, Missing, NotRegular, TooLarge, Failed };
// What a file larger than the reader's cap gives: nothing, or its first bytes.
enum class Oversize { Refuse, KeepFirst };
struct RegularFileResult {
    RegularFileRead outcome = RegularFileRead::Failed;
    int error = 0;        // errno of a Missing (ENOENT, or ELOOP: a link loop) or Failed read
    FileStatus status;    // what was opened
};
// Reads path (opened as OpenRegularFile opens it: without waiting, only a
// regular file) into contents, at most maxBytes of it. The size is checked
// before anything is allocated, and a file that grows while it is read
// still gives at most maxBytes. TooLarge leaves contents empty (Refuse) or
// holding the first maxBytes (KeepFirst). maxBytes below 2^62.
RegularFileResult ReadRegularFile(const char* path, std::uint64_t maxBytes, Oversize oversize,
                                  std::string& contents);
// The same read of a descriptor already open, from its position (a file
// that is not regular is refused here too); the descriptor stays open.
RegularFileResult ReadOpenRegularFile(int fd, std::uint64_t maxBytes, Oversize oversize,
                                      std::string& contents);
int CloseFile(int fd);
// Opens folder/relative read-only when, with every link resolved, it is a
// regular file inside folder. 0 and a descriptor, or errno: EACCES for an
// absolute path, a file outside the folder or one that is neither a regular
// file nor a folder, EISDIR for a folder.
int OpenRegularFileBeneath(const char* folder, const char* relative, int& fd);
// Bytes done, or -errno. Retries interrupted and short transfers.
std::int64_t ReadFile(int fd, void* buffer, std::uint64_t bytes);
std::int64_t WriteFile(int fd, const void* buffer, std::uint64_t bytes);
// The same at an offset, leaving the file position alone (pread/pwrite), so
// one descriptor serves random access without a seek per call.
std::int64_t ReadFileAt(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset);
std::int64_t WriteFileAt(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset);

// Creates a new file, read-write with PrivateFileMode, named pathTemplate
// with its last six characters ("XXXXXX") replaced so that the name is new;
// pathTemplate receives the name. 0 and a descriptor, or errno.
int CreateUniqueFile(char* pathTemplate, int& fd);
// Waits until the file's data and size are on the disk.
int SyncFile(int fd);
// Writes a folder's entries (a rename into it) to the disk.
int SyncFolder(const char* path);

// Takes an exclusive lock of one byte without waiting; EAGAIN (or EACCES)
// when another open file holds it. The lock belongs to the open file, not to
// the process: closing another descriptor of the same file keeps it, and it
// goes when this descriptor is closed or the process ends.
int LockByteNoWait(int fd, std::uint64_t offset);

enum class SeekFrom { Start, Current, End };
// The new position, or -errno.
std::int64_t SeekFile(int fd, std::int64_t offset, SeekFrom from);
int FileSize(int fd, std::uint64_t& size);

// A folder descriptor for listing and *at calls. A link in the last place is
// followed only when asked; deletion never asks.
int OpenDirectory(const char* path, FollowLinks follow, int& fd);
int OpenDirectoryAt(int dirFd, const char* name, int& fd);
// Removes a name in a folder: the link or file itself, or an empty folder.
int UnlinkAt(int dirFd, const char* name, bool isDirectory);
// Changes the permissions of a name in a folder without following a link there.
int ChangeModeAt(int dirFd, const char* name, std::uint32_t mode);

// Reads the names of one folder, "." and ".." skipped.
class DirectoryStream {
public:
    DirectoryStream() = default;
    ~DirectoryStream();
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    // Reads the folder behind dirFd (which stays the caller's). 0 or errno.
    int Open(int dirFd);
    // The next name, or null at the end or on error (then error is set).
    const char* Next(int& error);

private:
    void* m_dir = nullptr;  // DIR*
};

}  // namespace mrth::os
