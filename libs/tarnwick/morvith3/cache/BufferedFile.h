#pragma once
// A random-access file with one window of its bytes in memory. The window
// is at most blockSize × blockCount bytes from some start offset; a block
// count of 0 keeps the whole file in the window, read in at opening. Reads
// are served from the window and extend it forward or reload it a block at
// a time; small writes collect in it until it is flushed.
//
// Used by one thread at a time; two threads may each hold their own
// BufferedFile of the same file.

#include <cstdint>
#include <vector>

#include "platform/File.h"
#include "platform/FilePath.h"

namespace mrth::tarnwick {

class BufferedFile {
public:
    enum class Access { ReadOnly, ReadWrite };

    // A whole-file window larger than this is refused at opening: no index
    // file of the store comes near it.
    static constexpr std::uint64_t MaxWholeFileBytes = 64u << 20;

    BufferedFile() = default;
    // Flushes and closes.
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // Read-write opening creates a missing file (0600). 0 or the errno.
    [[nodiscard]] std::int32_t open(const FilePath& path, Access access, std::uint32_t blockSize,
                                    std::uint32_t blockCount);
    // Flushes a dirty window and closes; false when that flush failed.
    bool close();

    // False when fewer bytes than asked for could be had.
    [[nodiscard]] bool read(std::uint64_t offset, void* out, std::uint64_t bytes);
    [[nodiscard]] bool write(std::uint64_t offset, const void* in, std::uint64_t bytes);
    // Writes a dirty window back.
    [[nodiscard]] bool flush();
    // Forgets the window (flushing it first when dirty), so that the next
    // read sees what another handle wrote.
    void dropWindow();

    // The file's length including what the window still holds unwritten.
    [[nodiscard]] bool length(std::uint64_t& bytes) const;
    [[nodiscard]] bool isOpen() const { return m_file.IsOpen(); }
    // The errno of the last failed file call; 0 for a short read.
    [[nodiscard]] std::int32_t lastError() const { return m_lastError; }
    [[nodiscard]] const FilePath& path() const { return m_file.Path(); }

private:
    bool wholeFile() const { return m_blockCount == 0; }
    std::uint64_t windowEnd() const { return m_windowStart + m_windowLength; }
    void markDirty(std::uint64_t from, std::uint64_t to);
    bool readFile(std::uint64_t offset, std::uint8_t* out, std::uint64_t bytes, std::uint64_t& got);
    bool writeFile(std::uint64_t offset, const std::uint8_t* in, std::uint64_t bytes);
    bool reload(std::uint64_t offset);
    void allocateWindow();

    File m_file;
    bool m_readOnly = true;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_blockCount = 0;
    std::uint64_t m_capacity = 0;  // of a bounded window
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    std::uint64_t m_windowLength = 0;
    // The dirty bytes of the window, relative to its start; empty when clean.
    std::uint64_t m_dirtyFrom = 0;
    std::uint64_t m_dirtyTo = 0;
    std::int32_t m_lastError = 0;
};

}  // namespace mrth::tarnwick
