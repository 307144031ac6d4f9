// Hostile bytes through the cache worker's records. The first byte selects
// the decoder (the seeds from fuzzseeds are laid out so):
//   0: an archive index (the worker's record), then lookups in it
//   1: a signed master index, with the test key (the fuzz build takes every
//      signature, so the entries are read too)
//   2: the cache-download client's master table
//   3: a 16-bit file count, then a group's data laid out as chunks, then
//      every file's range in the layout
//   4: a stored row: form, 16-bit file count, then its bytes
//   5: the graphics defaults record
//   6: an image group to pack
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/ArchiveMasterTable.h"
#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/cache/ImageGroupPacking.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/cache/StoredGroupForm.h"
#include "tarnwick/morvith3/cache/fuzz/FuzzInput.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "testsupport/TestRsaKey.h"

namespace {

using namespace mrth::tarnwick;

std::uint32_t ReadU16(std::span<const std::uint8_t> bytes) {
    return bytes.size() < 2 ? 0 : std::uint32_t{bytes[0]} << 8 | bytes[1];
}

void FuzzArchiveIndex(std::span<const std::uint8_t> bytes) {
    ArchiveIndex index;
    auto data = fuzz::Copy(bytes);
    if (!index.decode(*data, false, fuzz::Limits())) return;
    // Every listed group and a few ids around them.
    std::uint32_t sum = 0;
    for (const std::int32_t group : index.groupIds()) {
        for (const std::int64_t near :
             {std::int64_t{group} - 1, std::int64_t{group}, std::int64_t{group} + 1}) {
            const auto id = static_cast<std::int32_t>(near);
            sum += index.getFileCount(id) + index.listedFileCount(id);
            sum += static_cast<std::uint32_t>(index.groupVersion(id)) +
                   static_cast<std::uint32_t>(index.groupCrc(id));
            for (std::int32_t file = -1; file < 4; ++file) {
                if (index.hasFile(id, file)) sum += index.fileOrdinal(id, file);
            }
        }
    }
    for (const std::int32_t hash : index.nameHashes()) {
        std::int32_t id = -1;
        (void)index.getGroupIdByHash(id, hash);
    }
    const auto again = fuzz::Copy(bytes);
    (void)ArchiveIndex::fromData(sum, {}, *again, fuzz::Limits());
}

void FuzzMasterIndex(std::span<const std::uint8_t> bytes) {
    static const std::unique_ptr<RsaPublicKey> key =
        RsaPublicKey::fromDecimal(mrth::test::TestRsaExponent, mrth::test::TestRsaModulus);
    MasterIndex::Status status = MasterIndex::Status::Malformed;
    const auto index = MasterIndex::decode(bytes, key.get(), status);
    if (index == nullptr) return;
    for (std::int32_t archive = -1; archive <= index->lastArchive() + 1; ++archive)
        (void)index->entry(archive);
}

void FuzzMasterTable(std::span<const std::uint8_t> bytes) {
    const std::uint32_t count = ArchiveMasterTable::entryCount(bytes);
    ArchiveMasterEntry entry;
    for (std::int64_t id = -1; id <= std::int64_t{count} + 1; ++id)
        (void)ArchiveMasterTable::readEntry(bytes, static_cast<std::int32_t>(id), entry);
}

void FuzzChunkLayout(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return;
    const std::uint32_t fileCount = ReadU16(bytes);
    const auto data = bytes.subspan(2);
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    // The bytes as a layout themselves, then the layout made of them.
    for (std::uint32_t ordinal = 0; ordinal <= fileCount && ordinal < 64; ++ordinal)
        (void)chunkLayoutFileRange(data, ordinal, begin, end);
    std::shared_ptr<Buffer> layout;
    if (!groupToChunkLayout(data, fileCount, layout)) return;
    const std::span<const std::uint8_t> laid(layout->data(), layout->capacity());
    for (std::uint32_t ordinal = 0; ordinal <= fileCount; ++ordinal) {
        if (!chunkLayoutFileRange(laid, ordinal, begin, end)) break;
    }
}

void FuzzStoredGroup(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3) return;
    const std::uint8_t form = bytes[0];
    const std::uint32_t fileCount = ReadU16(bytes.subspan(1));
    const auto stored = bytes.subspan(3);
    // The CRC of what the container's header spans, so the decode is reached.
    std::uint32_t crc = 0;
    if (stored.size() >= 5) {
        const std::uint64_t length = std::uint64_t{stored[1]} << 24 |
                                     std::uint64_t{stored[2]} << 16 |
                                     std::uint64_t{stored[3]} << 8 | stored[4];
        const std::uint64_t spanned = length + (stored[0] == 0 ? 5 : 9);
        crc = mrth::Crc32(stored.data(), std::min<std::uint64_t>(spanned, stored.size()));
    }
    std::shared_ptr<Buffer> out;
    (void)decodeStoredGroup(stored, form, crc, fileCount, fuzz::Limits(), out);
}

void FuzzGraphicsDefaults(std::span<const std::uint8_t> bytes) {
    GraphicsDefaults defaults;
    auto file = fuzz::Copy(bytes);
    std::size_t reports = 0;
    (void)defaults.decode(*file, [&reports](const std::string& text) { reports += text.size(); });
    for (std::size_t entry = 0; entry <= GraphicsDefaults::SpriteCount + 1; ++entry)
        (void)defaults.sprite(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 7) {
        case 0:
            FuzzArchiveIndex(rest);
            break;
        case 1:
            FuzzMasterIndex(rest);
            break;
        case 2:
            FuzzMasterTable(rest);
            break;
        case 3:
            FuzzChunkLayout(rest);
            break;
        case 4:
            FuzzStoredGroup(rest);
            break;
        case 5:
            FuzzGraphicsDefaults(rest);
            break;
        default:
            (void)packImageGroup(rest);
            break;
    }
    return 0;
}
