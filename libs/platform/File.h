#pragma once
// A file descriptor with its path. The object closes its descriptor when it
// goes. Not shared between threads.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileError.h"
#include "platform/FilePath.h"

namespace mrth {

enum FileOpenFlag : std::uint32_t {
    FileOpenRead = 0,
    FileOpenWrite = 1u << 0,
    FileOpenReadWrite = 1u << 1,
    FileOpenCreate = 1u << 2,
    FileOpenTruncate = 1u << 3,
    FileOpenAppend = 1u << 4,
    FileOpenExclusive = 1u << 5,
    FileOpenRandomAccess = 1u << 6,
    // Text mode: every "\n" written becomes CR LF (reads are untouched).
    FileOpenText = 1u << 16,
};

class File {
public:
    static constexpr std::size_t MaxLineBytes = 1024;

    File() = default;
    // Copies the path and opens it at once; Descriptor() is -1 when that failed.
    File(const FilePath& path, std::uint32_t flags, FileError& error);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    const FilePath& Path() const { return m_path; }
    void SetPath(const FilePath& path) { m_path = path; }
    int Descriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    // Opens the path (closing any open descriptor first) as a file of the
    // user's folders: without waiting, so a FIFO in its place cannot hang
    // the caller, kept only when it is a regular file (truncated only then),
    // created (0600) when missing and asked to, and never created through a
    // link to nothing. Anything else (a link loop too) is refused with one
    // log line (error.systemCode FileErrorNotAFile); another failure leaves
    // errno in error.crtError.
    [[nodiscard]] bool Open(std::uint32_t flags, FileError& error);
    // Open read-write, created when missing, binary, random access.
    [[nodiscard]] bool OpenReadWrite(FileError& error);
    // Open of an existing file (flags without create or truncate) read as
    // the outside input it is: kept only when it holds at most maxBytes,
    // else refused as missing (error.crtError EFBIG) with one log line; a
    // file that is not there logs nothing.
    [[nodiscard]] bool OpenRegular(std::uint32_t flags, std::uint64_t maxBytes, FileError& error);
    // False when nothing was open or the close failed.
    bool Close();
    // Takes an open descriptor (binary) as this file's, closing any open one.
    void Adopt(int fd);
    // From now on WriteText writes every "\n" as CR LF (FileOpenText).
    void UseTextMode() { m_textMode = true; }

    // The bytes up to the first CR or LF within the next MaxLineBytes; the
    // position moves past the line end (CR LF is one end). Without a line end
    // all bytes read are returned. Empty at the end and on a read error.
    std::string ReadLine();
    // ReadLine's rule over bytes already in memory: the next line of rest,
    // rest moving past it and its line end. Empty at the end of rest.
    static std::string_view NextLine(std::string_view& rest);
    // Writes the text's bytes (not the terminator) at the position; the
    // number of text bytes written, 0 when the write fails.
    std::uint64_t WriteText(const char* text);

    // Binary access: bytes done, or -1 on failure.
    std::int64_t Read(void* buffer, std::uint64_t bytes);
    std::int64_t Write(const void* buffer, std::uint64_t bytes);
    [[nodiscard]] bool Seek(std::int64_t position);
    // The current position, -1 when closed.
    std::int64_t Position() const;
    [[nodiscard]] bool Size(std::uint64_t& size) const;
    // Waits until the written data is on the disk.
    [[nodiscard]] bool Sync();

private:
    // Closes any open descriptor and clears error; false (ENOENT) without a path.
    [[nodiscard]] bool StartOpen(FileError& error);
    std::uint64_t WriteTranslated(const char* text, std::uint64_t length);

    int m_fd = -1;
    bool m_textMode = false;
    FilePath m_path;
};

}  // namespace mrth
