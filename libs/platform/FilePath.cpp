/*
 * Stores the text of a path and runs file-system operations on it. m_data points at the inline
 * array or at the heap block, and the text there ends with a zero byte at m_length. Assign and the
 * joining methods lead to AppendRaw, which cuts at a zero byte, makes room and copies. Exists,
 * IsFile and IsDirectory follow links, while the removing methods look at the entry itself.
 */
#include "platform/FilePath.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/os/OsFiles.h"

namespace mrth {

namespace {

std::string_view UpToZero(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// A link to nothing fails here, so the three queries built on this answer false for it.
bool StatFollowing(const FilePath& path, os::FileStatus& status) {
    return !path.IsEmpty() && os::StatPath(path.CStr(), os::FollowLinks::Yes, status) == 0;
}

// The entry itself: links are never followed when removing.
bool StatOwn(const FilePath& path, os::FileStatus& status) {
    return !path.IsEmpty() && os::StatPath(path.CStr(), os::FollowLinks::No, status) == 0;
}

}  // namespace

FilePath::FilePath(std::string_view text) {
    Assign(text);
}

FilePath::FilePath(const char* text) {
    if (text != nullptr) Assign(text);
}

// Copies the text, since a copied m_data would point into the other object.
FilePath::FilePath(const FilePath& other) {
    Assign(other.View());
}

FilePath::FilePath(FilePath&& other) noexcept {
    *this = std::move(other);
}

FilePath& FilePath::operator=(const FilePath& other) {
    if (this != &other) Assign(other.View());
    return *this;
}

// A heap block changes owner without a copy; an inline text lives inside the other object and has
// to be copied. Either way other ends as an empty inline path that can be used again.
FilePath& FilePath::operator=(FilePath&& other) noexcept {
    if (this == &other) return *this;
    if (!other.IsInline()) {
        m_heap = std::move(other.m_heap);
        m_data = m_heap.get();
        m_capacity = other.m_capacity;
        m_length = other.m_length;
    } else {
        // Fits inline: copying never allocates.
        m_heap.reset();
        m_data = m_inline;
        m_capacity = InlineBytes;
        std::memcpy(m_inline, other.m_inline, other.m_length + 1);
        m_length = other.m_length;
    }
    other.m_data = other.m_inline;
    other.m_capacity = InlineBytes;
    other.m_length = 0;
    other.m_inline[0] = '\0';
    return *this;
}

FilePath::~FilePath() = default;

void FilePath::Clear() {
    m_length = 0;
    m_data[0] = '\0';
}

void FilePath::Assign(std::string_view text) {
    text = UpToZero(text);
    // text is the start of this very path, so it is cut in place: Clear would zero its first byte
    // before the copy. Assigning the first 2 bytes of "/a/b" leaves "/a".
    if (text.data() == m_data && text.size() <= m_length) {
        m_length = text.size();
        m_data[m_length] = '\0';
        return;
    }
    Clear();
    AppendRaw(text);
}

// Doubles, or takes the exact need if that is more: from 260, a length of 300 gives 520 and a
// length of 600 gives 601. The text is copied before m_heap is replaced, because that frees the
// block m_data may point to.
void FilePath::Reserve(std::size_t length) {
    if (length + 1 <= m_capacity) return;
    std::size_t capacity = m_capacity * 2;
    if (capacity < length + 1) capacity = length + 1;
    auto grown = std::make_unique<char[]>(capacity);
    std::memcpy(grown.get(), m_data, m_length + 1);
    m_heap = std::move(grown);
    m_data = m_heap.get();
    m_capacity = capacity;
}

void FilePath::AppendRaw(std::string_view text) {
    text = UpToZero(text);
    // text may point into this path: copy it out of the way before growing.
    const std::less_equal<const char*> notAfter;
    // std::less_equal orders even pointers into unrelated arrays, where a plain <= promises
    // nothing.
    if (!text.empty() && notAfter(m_data, text.data()) && notAfter(text.data(), m_data + m_capacity)) {
        const FilePath copy(text);
        AppendRaw(copy.View());
        return;
    }
    Reserve(m_length + text.size());
    std::memcpy(m_data + m_length, text.data(), text.size());
    m_length += text.size();
    m_data[m_length] = '\0';
}

// Only the end of this path decides about the separator, so an empty name still adds one: "a"
// becomes "a/".
void FilePath::AppendWithSeparator(std::string_view name) {
    if (m_length != 0 && m_data[m_length - 1] != Separator) {
        const char separator[1] = {Separator};
        AppendRaw(std::string_view(separator, 1));
    }
    AppendRaw(name);
}

FilePath FilePath::Combine(const FilePath& base, const char* name) {
    FilePath result(base);
    result.AppendWithSeparator(name != nullptr ? std::string_view(name) : std::string_view());
    return result;
}

FilePath& FilePath::Append(const char* name) {
    AppendWithSeparator(name != nullptr ? std::string_view(name) : std::string_view());
    return *this;
}

FilePath& FilePath::AppendPath(const FilePath& other) {
    AppendWithSeparator(other.View());
    return *this;
}

// "/home/a" has its last '/' at 5 and gives "/home"; "/home" has it at 0 and gives an empty path.
FilePath FilePath::GetParent() const {
    const std::string_view text = View();
    const std::size_t last = text.rfind(Separator);
    if (last == std::string_view::npos || last == 0) return FilePath();
    return FilePath(text.substr(0, last));
}

void FilePath::Swap(FilePath& other) noexcept {
    FilePath held(std::move(other));
    other = std::move(*this);
    *this = std::move(held);
}

bool FilePath::Exists() const {
    os::FileStatus status;
    return StatFollowing(*this, status);
}

// Whatever is not a folder counts, a FIFO or a device too.
bool FilePath::IsFile() const {
    os::FileStatus status;
    return StatFollowing(*this, status) && !status.isDirectory;
}

bool FilePath::IsDirectory() const {
    os::FileStatus status;
    return StatFollowing(*this, status) && status.isDirectory;
}

bool FilePath::CreateWithOpenAcl() const {
    if (IsEmpty()) return false;
    const int error = os::MakeDirectory(CStr(), os::PrivateFolderMode);
    return error == 0 || error == EEXIST;
}

bool FilePath::CreateDirectories(FileError& error) const {
    error.Clear();
    if (Exists()) return true;

    // Walk up to the first parent that exists, then create downwards; a loop
    // rather than recursion, so a deep path cannot exhaust the stack.
    std::vector<std::size_t> missing{m_length};
    FilePath current = GetParent();
    while (true) {
        if (current.IsEmpty()) return false;  // nothing to stand on
        if (current.Exists()) break;
        // Each parent is a prefix of this path, so its length is enough. For "/data/a/b" with
        // "/data" present, missing holds 9 and 7, and the loop below creates "/data/a" first, then
        // "/data/a/b".
        missing.push_back(current.Length());
        current = current.GetParent();
    }
    FilePath level;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        level.Assign(View().substr(0, *it));
        const int result = os::MakeDirectory(level.CStr(), os::PrivateFolderMode);
        // EEXIST passes, as another process may have created the level since the check.
        if (result != 0 && result != EEXIST) {
            error.systemCode = result;
            return false;
        }
        // A link to nothing also answers EEXIST; the walk ends here instead of trying to build
        // below it.
        if (!level.Exists()) return false;
    }
    return true;
}

// A link is removed itself, even one that leads to a folder. A missing entry and a folder both
// give FileErrorNotAFile.
bool FilePath::DeleteFile(FileError& error) const {
    os::FileStatus status;
    if (!StatOwn(*this, status) || status.isDirectory) {
        error.Clear();
        error.systemCode = FileErrorNotAFile;
        return false;
    }
    const int result = os::UnlinkFile(CStr());
    error.Clear();
    if (result != 0) {
        error.systemCode = result;
        return false;
    }
    return true;
}

// A link to a folder is refused as not a directory. A folder that cannot be listed passes the
// emptiness test, and the system call then decides.
bool FilePath::RemoveDirectory(FileError& error) const {
    error.Clear();
    os::FileStatus status;
    if (!StatOwn(*this, status) || !status.isDirectory) {
        error.systemCode = FileErrorNotADirectory;
        return false;
    }
    if (!IsEmptyDirectory()) {
        error.systemCode = FileErrorDirectoryNotEmpty;
        return false;
    }
    const int result = os::RemoveEmptyDirectory(CStr());
    if (result != 0) {
        error.systemCode = result;
        return false;
    }
    return true;
}

// This object keeps the old path after a successful move.
bool FilePath::MoveTo(const FilePath& target, FileError& error) const {
    error.Clear();
    const int result = os::RenameNoReplace(CStr(), target.CStr());
    if (result != 0) {
        error.systemCode = result;
        return false;
    }
    return true;
}

std::int64_t GetFileModifiedTime(const char* path) {
    os::FileStatus status;
    if (path == nullptr || os::StatPath(path, os::FollowLinks::Yes, status) != 0) return 0;
    return status.modifiedSeconds;
}

}  // namespace mrth
