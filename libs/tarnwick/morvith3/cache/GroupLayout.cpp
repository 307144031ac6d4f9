/*
 * Reads the chunk table at the end of a group's data in two passes. measure checks the table and
 * adds up each file's length, the caller provides the destinations, and gather walks the same
 * table again to copy the pieces. gather makes no checks of its own and relies on measure having
 * accepted the same data and file count.
 */
#include "tarnwick/morvith3/cache/GroupLayout.h"
#include "core/BitMath.h"

#include <cstring>

namespace mrth::tarnwick {
bool GroupLayout::measure(std::span<const std::uint8_t> data, std::uint32_t fileCount,
                          std::vector<std::uint64_t>& fileLengths) {
    fileLengths.clear();
    if (data.empty() || fileCount == 0) return false;
    const std::uint64_t chunkCount = data.back();
    // In 64 bits the product cannot wrap, as the chunk count is at most 255. With 2 chunks, 3
    // files and 100 bytes, the table takes 24 and leaves a data area of 75.
    const std::uint64_t tableBytes = 4 * chunkCount * fileCount;
    if (1 + tableBytes > data.size()) return false;
    const std::uint64_t dataAreaBytes = data.size() - 1 - tableBytes;
    const std::uint8_t* entry = data.data() + dataAreaBytes;

    // Sum in 64 bits and compare with the data area before sizing anything:
    // hostile tables can announce lengths whose 32-bit sum wraps.
    fileLengths.assign(fileCount, 0);
    std::uint64_t total = 0;
    for (std::uint64_t chunk = 0; chunk < chunkCount; ++chunk) {
        std::uint32_t pieceLength = 0;
        for (std::uint32_t file = 0; file < fileCount; ++file, entry += 4) {
            // Each value is a difference from the previous piece, so wrapping is intended: 10
            // followed by 0xFFFFFFFD gives lengths 10 and 7.
            pieceLength += LoadBigEndian32(entry);
            fileLengths[file] += pieceLength;
            total += pieceLength;
        }
    }
    // Fewer bytes than the data area holds are accepted; only an excess is refused.
    if (total > dataAreaBytes) {
        fileLengths.clear();
        return false;
    }
    return true;
}

void GroupLayout::gather(std::span<const std::uint8_t> data, std::uint32_t fileCount,
                         std::span<std::uint8_t* const> destinations) {
    const std::uint64_t chunkCount = data.back();
    const std::uint64_t tableBytes = 4 * chunkCount * fileCount;
    const std::uint8_t* entry = data.data() + data.size() - 1 - tableBytes;
    const std::uint8_t* source = data.data();
    std::vector<std::uint64_t> written(fileCount, 0);
    for (std::uint64_t chunk = 0; chunk < chunkCount; ++chunk) {
        std::uint32_t pieceLength = 0;
        for (std::uint32_t file = 0; file < fileCount; ++file, entry += 4) {
            pieceLength += LoadBigEndian32(entry);
            if (pieceLength != 0) {
                std::memcpy(destinations[file] + written[file], source, pieceLength);
                written[file] += pieceLength;
                // Pieces lie back to back in table order, so one running source pointer is enough.
                source += pieceLength;
            }
        }
    }
}

}  // namespace mrth::tarnwick
