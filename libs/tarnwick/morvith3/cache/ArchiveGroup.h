#pragma once
// The per-group and per-file records of an archive's tables.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/cache/NameIndex.h"

namespace mrth::tarnwick {

class Buffer;

struct ArchiveFile {
    std::uint32_t m_nameHash = 0;  // 0 when the index has no names
    // -1: the index does not list this id. Otherwise where the file's data
    // begin in m_buffer (0 after a split).
    std::int64_t m_start = -1;
    std::shared_ptr<Buffer> m_buffer;  // empty until the group is unpacked, or after a move out
};

struct ArchiveGroup {
    std::uint32_t m_crc = 0;       // CRC-32 of the group's container, from the index
    std::int32_t m_version = -1;   // -1: the index does not list this id
    std::uint32_t m_nameHash = 0;  // 0 when the index has no names
    std::uint64_t m_packedStart = 0;
    // Set whenever packed data are stored; cleared only once they have been
    // deciphered in place and decoded.
    bool m_maybeEnciphered = false;
    // The packed data failed to unpack and that was logged (once per
    // delivery: callers may ask again every tick).
    bool m_unpackFailureLogged = false;
    std::uint32_t m_presentFiles = 0;  // files the index lists
    std::shared_ptr<Buffer> m_packed;  // the container as delivered, possibly enciphered
    std::vector<ArchiveFile> m_files;  // indexed by file id
    NameIndex m_fileNames;
};

}  // namespace mrth::tarnwick
