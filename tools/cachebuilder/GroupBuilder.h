#pragma once
// Builds the decoded data of a group: a single file as it is, or several
// files cut into K chunks with the chunk table and chunk count behind them.

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::test {

// pieces[c][j] is file j's piece in chunk c. Writes the data area, the delta
// coded chunk table and K = pieces.size(), which must be below 256.
[[nodiscard]] std::vector<std::uint8_t> LayoutGroup(
    const std::vector<std::vector<std::vector<std::uint8_t>>>& pieces);

// A data area followed by a raw chunk table (K rows of F values, stored as
// given) and K: for building malformed layouts.
[[nodiscard]] std::vector<std::uint8_t> LayoutGroupRaw(
    std::span<const std::uint8_t> dataArea, const std::vector<std::vector<std::uint32_t>>& table);

// The group of these files: one file is the data itself; two or more are cut
// into chunkCount chunks at cut points drawn from seed (pieces may be empty).
[[nodiscard]] std::vector<std::uint8_t> BuildGroupData(
    const std::vector<std::vector<std::uint8_t>>& files, std::uint32_t chunkCount,
    std::uint64_t seed);

}  // namespace mrth::test
