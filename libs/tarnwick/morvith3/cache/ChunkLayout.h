#pragma once
// The cache worker's layout of a group of two or more files, in which each
// file is one run of bytes:
//   byte 1
//   fileCount + 1 unsigned 32-bit big-endian offsets from the layout's start:
//     the first is 4 * fileCount + 5, each next adds a file's size, the last
//     is the end
//   the files' bytes one after another
// File k (by its ordinal among the listed files) is the bytes from offset k
// to offset k + 1.

#include <cstdint>
#include <memory>
#include <span>

namespace mrth::tarnwick {

class Buffer;

constexpr std::uint8_t ChunkLayoutMarker = 1;

// Lays out the decoded data of a group of fileCount files (the split format
// of GroupLayout: the data area, the chunk table, the chunk count). False,
// with out empty, when the chunk table does not fit the data or the layout
// would not fit 32-bit offsets.
[[nodiscard]] bool groupToChunkLayout(std::span<const std::uint8_t> data, std::uint32_t fileCount,
                                      std::shared_ptr<Buffer>& out);

// Where file ordinal lies in a layout: [begin, end). False when the layout is
// too short for the ordinal's two offsets or they do not describe a run
// within it.
[[nodiscard]] bool chunkLayoutFileRange(std::span<const std::uint8_t> layout, std::uint32_t ordinal,
                                        std::uint32_t& begin, std::uint32_t& end);

}  // namespace mrth::tarnwick
