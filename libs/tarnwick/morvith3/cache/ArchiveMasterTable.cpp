/*
 * Finds an archive's big-endian CRC and version by offset, with entryCount as readEntry's bound so
 * that a cut last entry is not read.
 */
#include "tarnwick/morvith3/cache/ArchiveMasterTable.h"
#include "core/BitMath.h"

namespace mrth::tarnwick {
std::uint32_t ArchiveMasterTable::entryCount(std::span<const std::uint8_t> bytes) {
    // Keeps the unsigned subtraction below from wrapping.
    if (bytes.size() < FirstEntryOffset) return 0;
    // 24 bytes give (24 - 5) / 8 = 2 entries.
    return static_cast<std::uint32_t>((bytes.size() - FirstEntryOffset) / EntryBytes);
}

bool ArchiveMasterTable::readEntry(std::span<const std::uint8_t> bytes, std::int32_t archiveId,
                            ArchiveMasterEntry& entry) {
    if (archiveId < 0 || static_cast<std::uint32_t>(archiveId) >= entryCount(bytes)) return false;
    const std::uint8_t* at =
        bytes.data() + FirstEntryOffset + EntryBytes * static_cast<std::uint32_t>(archiveId);
    entry.crc = LoadBigEndian32(at);
    entry.version = LoadBigEndian32(at + 4);
    return true;
}

}  // namespace mrth::tarnwick
