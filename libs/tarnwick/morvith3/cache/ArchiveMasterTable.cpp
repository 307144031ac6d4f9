#include "tarnwick/morvith3/cache/ArchiveMasterTable.h"

namespace mrth::tarnwick {
namespace {

std::uint32_t ReadU32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

std::uint32_t ArchiveMasterTable::entryCount(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < FirstEntryOffset) return 0;
    return static_cast<std::uint32_t>((bytes.size() - FirstEntryOffset) / EntryBytes);
}

bool ArchiveMasterTable::readEntry(std::span<const std::uint8_t> bytes, std::int32_t archiveId,
                            ArchiveMasterEntry& entry) {
    if (archiveId < 0 || static_cast<std::uint32_t>(archiveId) >= entryCount(bytes)) return false;
    const std::uint8_t* at =
        bytes.data() + FirstEntryOffset + EntryBytes * static_cast<std::uint32_t>(archiveId);
    entry.crc = ReadU32(at);
    entry.version = ReadU32(at + 4);
    return true;
}

}  // namespace mrth::tarnwick
