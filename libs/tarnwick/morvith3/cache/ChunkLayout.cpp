/*
 * Turns a group's split chunks into contiguous files behind a big-endian offset table, and reads
 * one file's range back from that table. Building measures the file sizes first, allocates once,
 * then writes the offsets while collecting each file's destination for the final gather.
 */
#include "tarnwick/morvith3/cache/ChunkLayout.h"

#include <vector>

#include "tarnwick/morvith3/cache/GroupLayout.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

void StoreU32(std::uint8_t* at, std::uint64_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t LoadU32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

}  // namespace

bool groupToChunkLayout(std::span<const std::uint8_t> data, std::uint32_t fileCount,
                        std::shared_ptr<Buffer>& out) {
    out.reset();
    std::vector<std::uint64_t> lengths;
    if (!GroupLayout::measure(data, fileCount, lengths)) return false;
    // The marker byte and fileCount + 1 offsets: two files give 13, so sizes 10 and 20 store the
    // offsets 13, 23 and 43.
    const std::uint64_t headerBytes = 4 * std::uint64_t{fileCount} + 5;
    std::uint64_t total = headerBytes;
    for (const std::uint64_t length : lengths) total += length;
    // Checked before the allocation and the table, since StoreU32 keeps just the low 32 bits of an
    // offset.
    if (total > 0xFFFFFFFFu) return false;

    std::shared_ptr<Buffer> layout = SharedBuffer::create(total);
    std::uint8_t* bytes = layout->data();
    bytes[0] = ChunkLayoutMarker;
    std::vector<std::uint8_t*> destinations(fileCount);
    std::uint64_t offset = headerBytes;
    for (std::uint32_t file = 0; file < fileCount; ++file) {
        StoreU32(bytes + 1 + 4 * std::uint64_t{file}, offset);
        destinations[file] = bytes + offset;
        offset += lengths[file];
    }
    StoreU32(bytes + 1 + 4 * std::uint64_t{fileCount}, offset);
    GroupLayout::gather(data, fileCount, destinations);
    layout->setPosition(0);
    out = std::move(layout);
    return true;
}

bool chunkLayoutFileRange(std::span<const std::uint8_t> layout, std::uint32_t ordinal,
                          std::uint32_t& begin, std::uint32_t& end) {
    const std::uint64_t at = 1 + 4 * std::uint64_t{ordinal};
    if (at + 8 > layout.size()) return false;
    begin = LoadU32(layout.data() + at);
    end = LoadU32(layout.data() + at + 4);
    // A run may not start before the end of its own two offsets: for ordinal 1, at is 5, so begin
    // must be at least 13.
    return begin <= end && end <= layout.size() && begin >= at + 8;
}

}  // namespace mrth::tarnwick
