#pragma once
// The store's data file: 520-byte sectors, each an 8-byte header (group,
// part, next sector, archive; big-endian) and 512 bytes of data. A group is
// a chain of sectors from its first sector, part 0, 1, ... up to the one
// whose next sector is 0; sector 0 is never used for data.

#include <cstdint>

namespace mrth::tarnwick {

class BufferedFile;
struct DornRequest;

class SectorFile {
public:
    static constexpr std::uint32_t SectorBytes = 520;
    static constexpr std::uint32_t HeaderBytes = 8;
    static constexpr std::uint32_t DataBytes = 512;
    // Sizes and sector numbers are kept in 3 bytes.
    static constexpr std::uint32_t MaxGroupBytes = 0xFFFFFF;
    static constexpr std::uint32_t MaxSectors = 0x1000000;

    // Reads the chain of record.sector into record.data (record.size bytes;
    // the caller has sized the buffer). The headers must name the record's
    // group, each part in turn and its archive, the last sector must end
    // the chain, and the data must match the record's CRC (not checked when
    // CRC and version are both 0). A chain that breaks before its last
    // bytes also clears record.entryFound, so that a rewrite appends.
    [[nodiscard]] static bool readGroup(BufferedFile& file, DornRequest& record);

    // Writes record.data as the group's chain: over its old chain when
    // record.entryFound names one, else in new sectors at the end of the
    // file (sectorCount grows). Sets record.size, record.sector (the first
    // sector) and, once flushed, record.written. ByCaller may leave the
    // chain in the file's window: record.written then holds only once the
    // caller's own flush has succeeded.
    enum class Flush { Now, ByCaller };
    [[nodiscard]] static bool writeGroup(BufferedFile& file, std::uint32_t& sectorCount,
                                         DornRequest& record, Flush flush = Flush::Now);
};

}  // namespace mrth::tarnwick
