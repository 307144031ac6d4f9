#pragma once
// A UTF-8 path with the file-system operations on it. '/' is the only
// separator and names keep their exact case. Paths up to InlineBytes - 1
// bytes live inside the object; longer ones grow on the heap.
// Not shared between threads.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/FileError.h"

namespace mrth {

struct FileEntry;

enum class TreeDepth { TopOnly, Recursive };

class FilePath {
public:
    static constexpr std::size_t InlineBytes = 260;  // terminator included
    static constexpr char Separator = '/';

    FilePath() = default;
    // Stops at the first zero byte: paths are zero-terminated texts.
    explicit FilePath(std::string_view text);
    explicit FilePath(const char* text);
    FilePath(const FilePath& other);
    FilePath(FilePath&& other) noexcept;
    FilePath& operator=(const FilePath& other);
    FilePath& operator=(FilePath&& other) noexcept;
    ~FilePath();

    const char* CStr() const { return m_data; }
    std::string_view View() const { return {m_data, m_length}; }
    std::size_t Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    bool IsInline() const { return m_data == m_inline; }
    void Clear();
    void Assign(std::string_view text);

    // The name alone when base is empty; else base, a '/' unless base ends in
    // one, then the name.
    static FilePath Combine(const FilePath& base, const char* name);
    // Appends with one '/' between (none when this is empty or ends in '/').
    FilePath& Append(const char* name);
    FilePath& AppendPath(const FilePath& other);
    // The text before the last '/' found after the first byte; empty when there
    // is none (a leading '/' does not count).
    FilePath GetParent() const;
    void Swap(FilePath& other) noexcept;

    bool Exists() const;
    bool IsFile() const;
    bool IsDirectory() const;

    // Creates one folder private to the user (0700); an existing one counts as
    // success.
    [[nodiscard]] bool CreateWithOpenAcl() const;
    // Creates the folder and every missing parent, each 0700.
    [[nodiscard]] bool CreateDirectories(FileError& error) const;
    // A folder that cannot be listed counts as empty.
    bool IsEmptyDirectory() const;
    // Deletes everything inside the folder; links are removed, never followed.
    // Stops at the first failure and answers false with its error.
    [[nodiscard]] bool DeleteContents(FileError& error) const;
    [[nodiscard]] bool DeleteFile(FileError& error) const;
    [[nodiscard]] bool RemoveDirectory(FileError& error) const;
    // Renames or moves a file or folder; an existing target fails with EEXIST.
    [[nodiscard]] bool MoveTo(const FilePath& target, FileError& error) const;

    // Full paths of the folder's entries; empty when it cannot be listed.
    std::vector<FilePath> ListDirectory() const;
    // Appends an entry per name (relative path: prefix '/' name). Recursive
    // listing descends into folders, not into links. Answers 0 or the last errno.
    std::int32_t ListTree(std::list<FileEntry>& entries, TreeDepth depth,
                          const FilePath* prefix = nullptr) const;
    // Removes the folder and everything in it without following links;
    // sub-folders are removed on a bounded set of threads. Answers the number
    // of files (and links) deleted.
    std::uint64_t RemoveTreeParallel() const;

private:
    void Reserve(std::size_t length);
    void AppendRaw(std::string_view text);
    void AppendWithSeparator(std::string_view name);

    std::unique_ptr<char[]> m_heap;  // only for paths longer than the inline room
    char* m_data = m_inline;
    std::size_t m_length = 0;
    std::size_t m_capacity = InlineBytes;
    char m_inline[InlineBytes] = {};
};

// Modification time in seconds since 1970; 0 when the status cannot be read.
std::int64_t GetFileModifiedTime(const char* path);

}  // namespace mrth
