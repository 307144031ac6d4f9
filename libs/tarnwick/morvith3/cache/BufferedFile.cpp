#include "tarnwick/morvith3/cache/BufferedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/UserFiles.h"
#include "platform/os/OsFiles.h"

namespace mrth::tarnwick {

namespace {

bool AddOverflows(std::uint64_t offset, std::uint64_t bytes) {
    return bytes > UINT64_MAX - offset;
}

}  // namespace

BufferedFile::~BufferedFile() {
    close();
}

std::int32_t BufferedFile::open(const FilePath& path, Access access, std::uint32_t blockSize,
                                std::uint32_t blockCount) {
    close();
    m_readOnly = access == Access::ReadOnly;
    m_blockSize = std::max<std::uint32_t>(blockSize, 1);
    m_blockCount = blockCount;
    m_capacity = std::uint64_t{m_blockSize} * blockCount;
    m_windowStart = 0;
    m_windowLength = 0;
    m_dirtyFrom = m_dirtyTo = 0;
    m_lastError = 0;

    m_file.SetPath(path);
    FileError error;
    // A FIFO, a folder or a link to nothing in its place is no file of the
    // store's, and must not hold the store's thread: set aside, it makes
    // room for a new file.
    constexpr std::uint32_t WriteFlags = FileOpenReadWrite | FileOpenCreate | FileOpenRandomAccess;
    bool opened = m_readOnly ? m_file.OpenRegular(FileOpenRead | FileOpenRandomAccess,
                                                  std::numeric_limits<std::uint64_t>::max(), error)
                             : m_file.Open(WriteFlags, error);
    if (!opened && !m_readOnly && error.systemCode == FileErrorNotAFile &&
        !SetAsideUserFile(path).IsEmpty()) {
        opened = m_file.Open(WriteFlags, error);
    }
    if (!opened) {
        m_lastError = error.crtError != 0 ? error.crtError : EIO;
        return m_lastError;
    }
    if (!wholeFile()) return 0;  // the window is allocated on first use
    std::uint64_t size = 0;
    if (!m_file.Size(size)) {
        m_lastError = errno != 0 ? errno : EIO;
    } else if (size > MaxWholeFileBytes) {
        m_lastError = EFBIG;
    } else {
        m_window.resize(size);
        std::uint64_t got = 0;
        if (readFile(0, m_window.data(), size, got) && got == size) {
            m_windowLength = size;
            return 0;
        }
        if (m_lastError == 0) m_lastError = EIO;
    }
    const std::int32_t failure = m_lastError;
    close();
    m_lastError = failure;
    return failure;
}

bool BufferedFile::close() {
    if (!m_file.IsOpen()) return true;
    const bool flushed = flush();
    m_file.Close();
    m_window.clear();
    m_window.shrink_to_fit();
    m_windowStart = 0;
    m_windowLength = 0;
    return flushed;
}

bool BufferedFile::readFile(std::uint64_t offset, std::uint8_t* out, std::uint64_t bytes,
                            std::uint64_t& got) {
    got = 0;
    const std::int64_t result = os::ReadFileAt(m_file.Descriptor(), out, bytes, offset);
    if (result < 0) {
        m_lastError = static_cast<std::int32_t>(-result);
        return false;
    }
    got = static_cast<std::uint64_t>(result);
    return true;
}

bool BufferedFile::writeFile(std::uint64_t offset, const std::uint8_t* in, std::uint64_t bytes) {
    const std::int64_t result = os::WriteFileAt(m_file.Descriptor(), in, bytes, offset);
    if (result < 0 || static_cast<std::uint64_t>(result) != bytes) {
        m_lastError = result < 0 ? static_cast<std::int32_t>(-result) : EIO;
        return false;
    }
    return true;
}

void BufferedFile::markDirty(std::uint64_t from, std::uint64_t to) {
    if (m_dirtyFrom == m_dirtyTo) {
        m_dirtyFrom = from;
        m_dirtyTo = to;
    } else {
        m_dirtyFrom = std::min(m_dirtyFrom, from);
        m_dirtyTo = std::max(m_dirtyTo, to);
    }
}

bool BufferedFile::flush() {
    if (!m_file.IsOpen() || m_dirtyFrom == m_dirtyTo) return true;
    // Only the changed bytes go back: the rest of the window equals the file.
    if (!writeFile(m_windowStart + m_dirtyFrom, m_window.data() + m_dirtyFrom,
                   m_dirtyTo - m_dirtyFrom)) {
        return false;
    }
    m_dirtyFrom = m_dirtyTo = 0;
    return true;
}

void BufferedFile::dropWindow() {
    if (wholeFile()) return;  // the whole-file window is the file
    static_cast<void>(flush());
    m_windowStart = 0;
    m_windowLength = 0;
    m_dirtyFrom = m_dirtyTo = 0;
}

void BufferedFile::allocateWindow() {
    if (m_window.size() != m_capacity) m_window.resize(m_capacity);
}

bool BufferedFile::reload(std::uint64_t offset) {
    if (!flush()) return false;
    allocateWindow();
    std::uint64_t got = 0;
    const bool ok = readFile(offset, m_window.data(), m_blockSize, got);
    m_windowStart = offset;
    m_windowLength = ok ? got : 0;
    return ok;
}

bool BufferedFile::read(std::uint64_t offset, void* out, std::uint64_t bytes) {
    if (!m_file.IsOpen() || AddOverflows(offset, bytes)) return false;
    auto* to = static_cast<std::uint8_t*>(out);
    if (bytes == 0) return true;

    // The part inside the window.
    if (offset >= m_windowStart && offset < windowEnd()) {
        const std::uint64_t inside = std::min(bytes, windowEnd() - offset);
        std::memcpy(to, m_window.data() + (offset - m_windowStart), inside);
        offset += inside;
        to += inside;
        bytes -= inside;
        if (bytes == 0) return true;
    }
    // Every write goes through the whole-file window: past it is past the file.
    if (wholeFile()) {
        m_lastError = 0;
        return false;
    }

    const std::uint64_t end = offset + bytes;
    const std::uint64_t boundary =
        end % m_blockSize == 0 ? end : end - end % m_blockSize + m_blockSize;
    // An empty window is no window: a first read loads one block where it
    // starts rather than everything before it.
    if (m_windowLength > 0 && offset >= windowEnd() && boundary - m_windowStart <= m_capacity) {
        // Read ahead: grow the window forward to the block boundary.
        std::uint64_t got = 0;
        if (!readFile(windowEnd(), m_window.data() + m_windowLength, boundary - windowEnd(), got))
            return false;
        m_windowLength += got;
        if (windowEnd() < end) {
            m_lastError = 0;
            return false;
        }
        std::memcpy(to, m_window.data() + (offset - m_windowStart), bytes);
        return true;
    }
    if (bytes <= m_blockSize) {
        if (!reload(offset)) return false;
        if (m_windowLength < bytes) {
            m_lastError = 0;
            return false;
        }
        std::memcpy(to, m_window.data(), bytes);
        return true;
    }
    // A long read goes straight to the file, so the file must hold everything.
    if (!flush()) return false;
    std::uint64_t got = 0;
    if (!readFile(offset, to, bytes, got)) return false;
    if (got < bytes) {
        m_lastError = 0;
        return false;
    }
    return true;
}

bool BufferedFile::write(std::uint64_t offset, const void* in, std::uint64_t bytes) {
    if (!m_file.IsOpen() || m_readOnly || AddOverflows(offset, bytes)) {
        m_lastError = m_readOnly ? EBADF : m_lastError;
        return false;
    }
    const auto* from = static_cast<const std::uint8_t*>(in);
    if (bytes == 0) return true;
    const std::uint64_t end = offset + bytes;

    if (wholeFile()) {
        if (end > MaxWholeFileBytes) {
            m_lastError = EFBIG;
            return false;
        }
        if (end > m_windowLength) {
            // The gap between the old end and the write reads as zeros.
            const std::uint64_t oldLength = m_windowLength;
            m_window.resize(end, 0);
            m_windowLength = end;
            markDirty(oldLength, end);
        }
        std::memcpy(m_window.data() + offset, from, bytes);
        markDirty(offset, end);
        return true;
    }

    // Inside the window, or continuing it at its end within its capacity.
    if (m_windowLength > 0 && offset >= m_windowStart && offset <= windowEnd() &&
        end - m_windowStart <= m_capacity) {
        std::memcpy(m_window.data() + (offset - m_windowStart), from, bytes);
        m_windowLength = std::max(m_windowLength, end - m_windowStart);
        markDirty(offset - m_windowStart, end - m_windowStart);
        return true;
    }
    if (!flush()) return false;
    if (m_windowLength > 0 && offset < windowEnd() && end > m_windowStart) {
        // Partly over the window: the file takes the write, the window its overlap.
        if (!writeFile(offset, from, bytes)) return false;
        const std::uint64_t overlapFrom = std::max(offset, m_windowStart);
        const std::uint64_t overlapTo = std::min(end, windowEnd());
        std::memcpy(m_window.data() + (overlapFrom - m_windowStart), from + (overlapFrom - offset),
                    overlapTo - overlapFrom);
        return true;
    }
    if (bytes >= m_blockSize) return writeFile(offset, from, bytes);
    allocateWindow();
    std::memcpy(m_window.data(), from, bytes);
    m_windowStart = offset;
    m_windowLength = bytes;
    markDirty(0, bytes);
    return true;
}

bool BufferedFile::length(std::uint64_t& bytes) const {
    if (!m_file.IsOpen() || !m_file.Size(bytes)) return false;
    if (m_dirtyFrom != m_dirtyTo) bytes = std::max(bytes, windowEnd());
    return true;
}

}  // namespace mrth::tarnwick
