/*
 * Turns a saved window placement into the fixed big-endian record kept in the preferences. Fields
 * are written in the order the reader expects, so a change of order or width here has to be
 * matched there.
 */
#include "vethraclient/PlacementRecord.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth {

std::vector<std::uint8_t> BuildPlacementRecord(const SavedPlacement& placement) {
    constexpr std::int32_t NoPosition = -1;
    // A show command other than minimised or maximised is stored as normal.
    std::int32_t show = ShowNormal;
    if (placement.showCommand == ShowMinimised || placement.showCommand == ShowMaximised) {
        show = placement.showCommand;
    }
    const Rect& outer = placement.outer;
    // Three single bytes and eight 32-bit fields make the 35 bytes.
    tarnwick::Buffer buffer(PlacementRecordBytes);
    buffer.writeByte(0);
    buffer.writeByte(show);
    buffer.writeInt(NoPosition);
    buffer.writeInt(NoPosition);
    buffer.writeInt(NoPosition);
    buffer.writeInt(NoPosition);
    buffer.writeInt(outer.x);
    buffer.writeInt(outer.y);
    // Wrapping like the record's 32-bit fields; real windows never get there.
    buffer.writeInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(outer.x) +
                                              static_cast<std::uint32_t>(outer.width)));
    buffer.writeInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(outer.y) +
                                              static_cast<std::uint32_t>(outer.height)));
    buffer.writeByte(placement.fullscreen ? 1 : 0);
    // Copies the bytes out, as the buffer ends with this call.
    return {buffer.data(), buffer.data() + buffer.position()};
}

}  // namespace mrth
