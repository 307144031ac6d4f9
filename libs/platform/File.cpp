/*
 * Wraps one platform descriptor from opening to closing. An open passes StartOpen, then the
 * platform call, whose result becomes either a logged refusal or an errno for the caller. The
 * methods share m_fd, where a negative value means closed, and test it before they touch the
 * system. m_textMode changes only what WriteText sends.
 */
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/UserFiles.h"
#include "platform/os/OsFiles.h"

namespace mrth {

namespace {

// FileOpenRead is 0, so there is no bit to test and read access is the starting value.
// FileOpenText has no host flag here; Open turns it into m_textMode.
std::uint32_t HostFlags(std::uint32_t flags) {
    std::uint32_t host = os::OpenRead;
    if (flags & FileOpenWrite) host |= os::OpenWrite;
    if (flags & FileOpenReadWrite) host |= os::OpenReadWrite;
    if (flags & FileOpenCreate) host |= os::OpenCreate;
    if (flags & FileOpenTruncate) host |= os::OpenTruncate;
    if (flags & FileOpenAppend) host |= os::OpenAppend;
    if (flags & FileOpenExclusive) host |= os::OpenExclusive;
    if (flags & FileOpenRandomAccess) host |= os::OpenRandomAccess;
    return host;
}

// A user file refused as not being one the client can use.
void RefuseAsNotAFile(const FilePath& path, UserFileRefusal why, FileError& error) {
    LogRefusedUserFile(path, why);
    error.systemCode = FileErrorNotAFile;
}

}  // namespace

File::File(const FilePath& path, std::uint32_t flags, FileError& error) : m_path(path) {
    static_cast<void>(Open(flags, error));
}

File::~File() {
    Close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_textMode(other.m_textMode), m_path(std::move(other.m_path)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_textMode = other.m_textMode;
        m_path = std::move(other.m_path);
    }
    return *this;
}

bool File::StartOpen(FileError& error) {
    Close();
    error.Clear();
    if (m_path.IsEmpty()) {
        error.crtError = ENOENT;
        return false;
    }
    return true;
}

bool File::Open(std::uint32_t flags, FileError& error) {
    if (!StartOpen(error)) return false;
    os::FileStatus status;
    const int result = os::OpenRegularFileForWriting(m_path.CStr(), HostFlags(flags), m_fd, status);
    if (result == 0) {
        // Set only on success; a failed Open leaves the earlier mode in place.
        m_textMode = (flags & FileOpenText) != 0;
        return true;
    }
    m_fd = -1;
    if (result == os::NotRegularFileError) {
        RefuseAsNotAFile(m_path, UserFileRefusal::NotRegular, error);
        return false;
    }
    UserFileRefusal why = UserFileRefusal::LinkToNothing;
    const bool creating = (flags & FileOpenCreate) != 0;
    if (creating && result != ENOENT && IsLinkLeadingNowhere(m_path, result, why)) {
        // EEXIST: exclusive creation met a link to nothing; ELOOP: a loop.
        RefuseAsNotAFile(m_path, why, error);
        return false;
    }
    // An existing file asked for behind a broken link counts as missing.
    if (!creating && IsLinkLeadingNowhere(m_path, result, why)) LogRefusedUserFile(m_path, why);
    error.crtError = result;
    return false;
}

bool File::OpenReadWrite(FileError& error) {
    return Open(FileOpenReadWrite | FileOpenCreate | FileOpenRandomAccess, error);
}

bool File::OpenRegular(std::uint32_t flags, std::uint64_t maxBytes, FileError& error) {
    // With these bits masked out, the open neither makes a missing file nor empties an existing
    // one.
    if (!Open(flags & ~(FileOpenCreate | FileOpenTruncate | FileOpenExclusive), error)) return false;
    os::FileStatus status;
    // Taken from the open descriptor, not the path, so the size belongs to the file that will be
    // read even if the name is replaced meanwhile.
    if (const int result = os::StatOpenFile(m_fd, status); result != 0) {
        Close();
        error.crtError = result;
        return false;
    }
    // The limit itself passes: with maxBytes 100, a size of 100 is kept and 101 gives EFBIG.
    if (status.size > maxBytes) {
        LogRefusedUserFile(m_path, UserFileRefusal::TooLarge, maxBytes);
        Close();
        error.crtError = EFBIG;
        return false;
    }
    return true;
}

bool File::Close() {
    if (m_fd < 0) return false;
    const int result = os::CloseFile(m_fd);
    // Forgotten even when the close failed, since a second close could hit a descriptor that was
    // given the same number since.
    m_fd = -1;
    return result == 0;
}

// m_path keeps its value. Text mode ends up off, so UseTextMode has to come after this call.
void File::Adopt(int fd) {
    Close();
    m_fd = fd;
    m_textMode = false;
}

// Reads a block, then seeks back to just behind the line end. With the position at 100 and
// "ab\r\ncd" ahead, end is 2 and next becomes 4: "ab" is returned and the position is 104.
std::string File::ReadLine() {
    if (m_fd < 0) return {};
    const std::int64_t start = os::SeekFile(m_fd, 0, os::SeekFrom::Current);
    char buffer[MaxLineBytes];
    const std::int64_t got = os::ReadFile(m_fd, buffer, sizeof(buffer));
    if (got <= 0) return {};
    const auto count = static_cast<std::size_t>(got);
    std::size_t end = 0;
    while (end < count && buffer[end] != '\r' && buffer[end] != '\n') ++end;
    if (end == count) return std::string(buffer, count);  // no line end: the position stays after them

    std::size_t next = end + 1;
    if (buffer[end] == '\r' && next < count && buffer[next] == '\n') ++next;
    if (start >= 0) static_cast<void>(os::SeekFile(m_fd, start + static_cast<std::int64_t>(next), os::SeekFrom::Start));
    return std::string(buffer, end);
}

// The returned view points into the caller's bytes and lives no longer than they do. If a CR is
// the last of 1024 window bytes, an LF behind it stays in rest, and the next call returns an empty
// line for it.
std::string_view File::NextLine(std::string_view& rest) {
    const std::string_view window = rest.substr(0, MaxLineBytes);
    const std::size_t end = window.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        rest.remove_prefix(window.size());
        return window;
    }
    std::size_t next = end + 1;
    // Within the window only, as a read of MaxLineBytes sees it.
    if (window[end] == '\r' && next < window.size() && window[next] == '\n') ++next;
    rest.remove_prefix(next);
    return window.substr(0, end);
}

std::uint64_t File::WriteText(const char* text) {
    if (m_fd < 0 || text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    // The count is a 32-bit one; a longer text is refused rather than cut.
    if (length == 0 || length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
    if (m_textMode) return WriteTranslated(text, length);
    const std::int64_t written = os::WriteFile(m_fd, text, length);
    return written > 0 ? static_cast<std::uint64_t>(written) : 0;
}

// Translates everything first so that one write carries it. "a\nb" becomes 4 bytes; if only 2 get
// written, 'a' fits but the line break would need 3, so the answer is 1.
std::uint64_t File::WriteTranslated(const char* text, std::uint64_t length) {
    std::string translated;
    translated.reserve(length + length / 8);
    for (std::uint64_t i = 0; i < length; ++i) {
        if (text[i] == '\n') translated.push_back('\r');
        translated.push_back(text[i]);
    }
    const std::int64_t written = os::WriteFile(m_fd, translated.data(), translated.size());
    if (written <= 0) return 0;
    if (static_cast<std::uint64_t>(written) == translated.size()) return length;
    // A short write: the text bytes whose whole output made it.
    std::uint64_t output = 0;
    std::uint64_t textBytes = 0;
    for (; textBytes < length; ++textBytes) {
        const std::uint64_t width = text[textBytes] == '\n' ? 2 : 1;
        if (output + width > static_cast<std::uint64_t>(written)) break;
        output += width;
    }
    return textBytes;
}

std::int64_t File::Read(void* buffer, std::uint64_t bytes) {
    if (m_fd < 0) return -1;
    const std::int64_t got = os::ReadFile(m_fd, buffer, bytes);
    return got < 0 ? -1 : got;
}

std::int64_t File::Write(const void* buffer, std::uint64_t bytes) {
    if (m_fd < 0) return -1;
    const std::int64_t put = os::WriteFile(m_fd, buffer, bytes);
    return put < 0 ? -1 : put;
}

// A negative position is turned down before the system call; success means landing exactly on the
// requested offset.
bool File::Seek(std::int64_t position) {
    return m_fd >= 0 && position >= 0 && os::SeekFile(m_fd, position, os::SeekFrom::Start) == position;
}

// Seeking 0 bytes from the current position moves nothing and answers where it is.
std::int64_t File::Position() const {
    if (m_fd < 0) return -1;
    const std::int64_t position = os::SeekFile(m_fd, 0, os::SeekFrom::Current);
    return position < 0 ? -1 : position;
}

bool File::Size(std::uint64_t& size) const {
    return m_fd >= 0 && os::FileSize(m_fd, size) == 0;
}

bool File::Sync() {
    return m_fd >= 0 && os::SyncFile(m_fd) == 0;
}

}  // namespace mrth
