#pragma once
// The main window's placement as WindowSavedPosition keeps it: 35 bytes,
// integers big-endian. The window code builds it from the window's state
// when the window reports a move, and reads it back when it creates the
// window (from the restricted client preferences).
//
//   offset  size  field
//   0       1     placement flags (low byte)
//   1       1     show command (low byte)
//   2       4+4   minimised position x, y
//   10      4+4   maximised position x, y
//   18      4*4   normal rectangle left, top, right, bottom
//   34      1     the window's own state flag

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::tarnwick {

struct SavedWindowPlacement {
    static constexpr std::size_t Bytes = 35;

    std::uint8_t flags = 0;
    std::uint8_t showCommand = 0;
    std::int32_t minimisedX = 0;
    std::int32_t minimisedY = 0;
    std::int32_t maximisedX = 0;
    std::int32_t maximisedY = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::uint8_t stateFlag = 0;

    std::vector<std::uint8_t> toBytes() const;
    // Reads the first 35 bytes; what follows is ignored (the saved text
    // decodes to one more zero byte). False when fewer are given.
    [[nodiscard]] static bool fromBytes(std::span<const std::uint8_t> bytes,
                                        SavedWindowPlacement& out);

    bool operator==(const SavedWindowPlacement&) const = default;
};

}  // namespace mrth::tarnwick
