#pragma once
// The cache-download client's master table (group 255 of archive 255): a
// plain container whose data, from offset 5, hold one 8-byte entry per
// archive id from 0: the CRC-32 and the version of that archive's index
// container. (The cache worker's signed form is MasterIndex.)

#include <cstdint>
#include <span>

namespace mrth::tarnwick {

struct ArchiveMasterEntry {
    std::uint32_t crc = 0;
    std::uint32_t version = 0;
};

class ArchiveMasterTable {
public:
    static constexpr std::uint64_t FirstEntryOffset = 5;
    static constexpr std::uint64_t EntryBytes = 8;

    // The entry of archiveId, when its 8 bytes lie wholly within bytes (the
    // master index as delivered). False for a negative id or a missing entry.
    [[nodiscard]] static bool readEntry(std::span<const std::uint8_t> bytes, std::int32_t archiveId,
                                        ArchiveMasterEntry& entry);
    // The number of whole entries in bytes.
    [[nodiscard]] static std::uint32_t entryCount(std::span<const std::uint8_t> bytes);
};

}  // namespace mrth::tarnwick
