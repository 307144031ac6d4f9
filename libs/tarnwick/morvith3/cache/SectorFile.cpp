/*
 * Turns a group's bytes into a chain of sectors and back, working on a BufferedFile and a
 * DornRequest that carries the first sector, size, checksum and buffer. Both directions check that
 * an existing sector names this group, archive and part before they use it, then go on to its next
 * sector. A read that finds the chain broken clears entryFound, which makes a later writeGroup of
 * the same record append. No state is kept here: sectorCount belongs to the caller.
 */
#include "tarnwick/morvith3/cache/SectorFile.h"

#include <algorithm>
#include <array>

#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/BufferedFile.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

struct SectorHeader {
    std::uint32_t group = 0;
    std::uint32_t part = 0;
    std::uint32_t next = 0;
    std::uint32_t archive = 0;

    // The part check also ends a chain that loops back, since a sector met again holds an earlier
    // part number.
    bool names(const DornRequest& record, std::uint32_t expectedPart) const {
        return group == static_cast<std::uint32_t>(record.group) && part == expectedPart &&
               archive == static_cast<std::uint32_t>(record.archive);
    }
    bool operator==(const SectorHeader&) const = default;
};

using HeaderArray = std::array<std::uint8_t, SectorFile::HeaderBytes>;

SectorHeader Decode(const HeaderArray& bytes) {
    SectorHeader header;
    header.group = static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]);
    header.part = static_cast<std::uint32_t>(bytes[2] << 8 | bytes[3]);
    header.next = static_cast<std::uint32_t>(bytes[4] << 16 | bytes[5] << 8 | bytes[6]);
    header.archive = bytes[7];
    return header;
}

HeaderArray Encode(const SectorHeader& header) {
    return {
        static_cast<std::uint8_t>(header.group >> 8), static_cast<std::uint8_t>(header.group),
        static_cast<std::uint8_t>(header.part >> 8),  static_cast<std::uint8_t>(header.part),
        static_cast<std::uint8_t>(header.next >> 16), static_cast<std::uint8_t>(header.next >> 8),
        static_cast<std::uint8_t>(header.next),       static_cast<std::uint8_t>(header.archive)};
}

// Widened before the product: the highest sector, 0xFFFFFF, starts at byte 8724151800, beyond 32
// bits.
std::uint64_t SectorOffset(std::uint32_t sector) {
    return std::uint64_t{sector} * SectorFile::SectorBytes;
}

bool ReadHeader(BufferedFile& file, std::uint32_t sector, SectorHeader& header) {
    HeaderArray bytes{};
    if (!file.read(SectorOffset(sector), bytes.data(), bytes.size())) return false;
    header = Decode(bytes);
    return true;
}

}  // namespace

bool SectorFile::readGroup(BufferedFile& file, DornRequest& record) {
    const std::uint32_t size = record.size;
    if (!record.data || size > MaxGroupBytes || record.data->capacity() < size) return false;
    std::uint8_t* out = record.data->data();

    std::uint32_t sector = record.sector;
    std::uint32_t remaining = size;
    for (std::uint32_t part = 0;; ++part) {
        SectorHeader header;
        const std::uint32_t chunk = std::min(remaining, DataBytes);
        if (sector == 0 || !ReadHeader(file, sector, header) || !header.names(record, part) ||
            !file.read(SectorOffset(sector) + HeaderBytes, out, chunk)) {
            // The chain is broken: rewriting over it would fail the same way.
            record.entryFound = false;
            return false;
        }
        out += chunk;
        remaining -= chunk;
        if (remaining == 0) {
            // A chain that goes on too long, or a CRC mismatch below, fails with entryFound left
            // as it was: the sectors up to here are linked properly and a rewrite can reuse them.
            if (header.next != 0) return false;
            if (record.crc == 0 && record.version == 0) return true;
            return Crc32(record.data->data(), size) == record.crc;
        }
        sector = header.next;
    }
}

bool SectorFile::writeGroup(BufferedFile& file, std::uint32_t& sectorCount, DornRequest& record,
                            Flush flush) {
    // Cleared first, so that every early return leaves the record marked as not written.
    record.written = false;
    if (!record.data || record.data->readableEnd() > MaxGroupBytes) return false;
    // The header has 2 bytes for the group and 1 for the archive.
    if (record.group < 0 || record.group > 0xFFFF || record.archive < 0 || record.archive > 0xFF)
        return false;
    // 1000 bytes make (1000 + 511) / 512 = 2 pieces, of 512 and 488 bytes. The largest size makes
    // 32768, so a part number fits the header's 2 bytes.
    const auto size = static_cast<std::uint32_t>(record.data->readableEnd());
    const std::uint8_t* in = record.data->data();
    // An empty group still takes one sector, so that its entry points somewhere.
    const std::uint32_t pieces = std::max<std::uint32_t>(1, (size + DataBytes - 1) / DataBytes);

    std::uint32_t current = record.entryFound && record.sector != 0 ? record.sector : sectorCount;
    record.size = size;
    static constexpr std::array<std::uint8_t, DataBytes> Zeros{};
    for (std::uint32_t part = 0; part < pieces; ++part) {
        const std::uint32_t chunk = std::min(size - part * DataBytes, DataBytes);
        const bool reused = current != 0 && current < sectorCount;
        SectorHeader old;
        std::uint32_t candidate = 0;  // 0: none (an old chain ends, or no old chain)
        std::uint32_t target = current;
        if (reused) {
            // A sector whose header names another group, archive or part is not overwritten; the
            // write fails instead.
            if (!ReadHeader(file, current, old) || !old.names(record, part)) return false;
            candidate = old.next;
        } else {
            if (sectorCount >= MaxSectors) return false;
            target = sectorCount++;
        }
        if (part == 0) record.sector = target;

        SectorHeader header;
        header.group = static_cast<std::uint32_t>(record.group);
        header.part = part;
        header.archive = static_cast<std::uint32_t>(record.archive);
        if (part + 1 == pieces) {
            header.next = 0;
        } else {
            // If this sector was new, sectorCount has already grown, so it names the sector the
            // next round appends. With sectorCount 10, an old chain 4, 7 and three pieces, the new
            // chain is 4, 7, 10.
            header.next = candidate != 0 && candidate < sectorCount ? candidate : sectorCount;
        }
        // A rewrite of the same number of pieces finds its headers unchanged and writes just the
        // data.
        if (!(reused && old == header)) {
            const HeaderArray bytes = Encode(header);
            if (!file.write(SectorOffset(target), bytes.data(), bytes.size())) return false;
        }
        if (!file.write(SectorOffset(target) + HeaderBytes, in + std::uint64_t{part} * DataBytes,
                        chunk)) {
            return false;
        }
        // Fills the last sector up, so that no bytes of older content stay behind the new end and
        // the sector is whole.
        if (part + 1 == pieces && chunk < DataBytes &&
            !file.write(SectorOffset(target) + HeaderBytes + chunk, Zeros.data(),
                        DataBytes - chunk)) {
            return false;
        }
        current = header.next;
    }
    if (flush == Flush::Now && !file.flush()) return false;
    record.written = true;
    return true;
}

}  // namespace mrth::tarnwick
