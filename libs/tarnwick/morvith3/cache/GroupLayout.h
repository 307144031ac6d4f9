#pragma once
// The layout of a group's decoded data when it holds two or more files:
//   data area: chunk 0's piece of file 1 .. file F, then chunk 1's, ...
//   chunk table: for each chunk c and file j an unsigned 32-bit value; the
//                length of file j's piece in chunk c is the running sum of
//                chunk c's values for files 1 to j (32-bit wrap)
//   chunk count K: the last byte

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::tarnwick {

class GroupLayout {
public:
    // Reads the chunk table of data holding fileCount files and gives each
    // file's length. False, before anything is sized from the table, when the
    // table does not fit in data or the pieces it announces do not fit in the
    // data area in front of it.
    [[nodiscard]] static bool measure(std::span<const std::uint8_t> data, std::uint32_t fileCount,
                                      std::vector<std::uint64_t>& fileLengths);

    // Copies every file's pieces into its destination, which holds the
    // length measure gave. Call only after measure answered true for data.
    static void gather(std::span<const std::uint8_t> data, std::uint32_t fileCount,
                       std::span<std::uint8_t* const> destinations);
};

}  // namespace mrth::tarnwick
