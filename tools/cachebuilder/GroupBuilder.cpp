/*
 * Turns a list of files into the data of a group. BuildGroupData cuts each file at random points,
 * LayoutGroup joins the pieces chunk by chunk and derives the table of length differences, and
 * LayoutGroupRaw puts the table and the chunk count behind the data. LayoutGroupRaw does not
 * compare the table with the data, which lets a caller pass one that does not fit.
 */
#include "cachebuilder/GroupBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/SeededRandom.h"

namespace mrth::test {

std::vector<std::uint8_t> LayoutGroupRaw(std::span<const std::uint8_t> dataArea,
                                         const std::vector<std::vector<std::uint32_t>>& table) {
    ByteWriter out;
    out.bytes(dataArea);
    for (const auto& row : table) {
        for (const std::uint32_t value : row) out.u32(value);
    }
    out.u8(static_cast<std::uint32_t>(table.size()));
    return out.take();
}

std::vector<std::uint8_t> LayoutGroup(
    const std::vector<std::vector<std::vector<std::uint8_t>>>& pieces) {
    // The chunk count is stored in a single byte.
    if (pieces.size() > 255) {
        std::fprintf(stderr, "cachebuilder: at most 255 chunks\n");
        std::abort();
    }
    std::vector<std::uint8_t> dataArea;
    std::vector<std::vector<std::uint32_t>> table;
    for (const auto& chunk : pieces) {
        std::vector<std::uint32_t>& row = table.emplace_back();
        // Differences run across the files of one chunk and restart with the next: lengths 5 and 3
        // are stored as 5 and 0xFFFFFFFE.
        std::uint32_t previous = 0;
        for (const auto& piece : chunk) {
            const auto length = static_cast<std::uint32_t>(piece.size());
            row.push_back(length - previous);  // wraps like the reader's running sum
            previous = length;
            dataArea.insert(dataArea.end(), piece.begin(), piece.end());
        }
    }
    return LayoutGroupRaw(dataArea, table);
}

std::vector<std::uint8_t> BuildGroupData(const std::vector<std::vector<std::uint8_t>>& files,
                                         std::uint32_t chunkCount, std::uint64_t seed) {
    // A lone file has no table or count behind it; chunkCount and seed are then ignored.
    if (files.size() == 1) return files.front();
    SeededRandom random(seed);
    std::vector<std::vector<std::vector<std::uint8_t>>> pieces(chunkCount);
    for (auto& chunk : pieces) chunk.resize(files.size());
    for (std::size_t j = 0; j < files.size(); ++j) {
        const auto& file = files[j];
        if (chunkCount == 0) continue;
        // The two ends plus chunkCount - 1 draws make the chunkCount + 1 bounds of the pieces. For
        // 10 bytes in 3 chunks, draws of 7 and 2 sort to 0, 2, 7, 10 and give pieces of 2, 5 and 3
        // bytes. The + 1 in the draw allows a cut at the very end and keeps the bound above 0 for
        // an empty file.
        std::vector<std::size_t> cuts{0, file.size()};
        for (std::uint32_t c = 1; c < chunkCount; ++c)
            cuts.push_back(random.below(static_cast<std::uint32_t>(file.size() + 1)));
        std::sort(cuts.begin(), cuts.end());
        for (std::uint32_t c = 0; c < chunkCount; ++c) {
            pieces[c][j].assign(file.begin() + static_cast<std::ptrdiff_t>(cuts[c]),
                                file.begin() + static_cast<std::ptrdiff_t>(cuts[c + 1]));
        }
    }
    return LayoutGroup(pieces);
}

}  // namespace mrth::test
