/*
 * Converts a window placement to its fixed byte form and back through a Buffer. Both directions
 * list the fields in the same order, and that order is the format, so a change to one needs the
 * same change to the other.
 */
#include "web/SavedWindowPlacement.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

std::vector<std::uint8_t> SavedWindowPlacement::toBytes() const {
    Buffer out(Bytes);
    out.writeByte(flags);
    out.writeByte(showCommand);
    // Eight integers of four bytes, with two bytes before and one after, make the 35.
    for (const std::int32_t value :
         {minimisedX, minimisedY, maximisedX, maximisedY, left, top, right, bottom}) {
        out.writeInt(value);
    }
    out.writeByte(stateFlag);
    return std::vector<std::uint8_t>(out.data(), out.data() + out.position());
}

bool SavedWindowPlacement::fromBytes(std::span<const std::uint8_t> bytes,
                                     SavedWindowPlacement& out) {
    // Short input leaves out untouched.
    if (bytes.size() < Bytes) return false;
    Buffer in(Bytes);
    in.appendBytes(bytes.data(), Bytes);
    // Reading starts at the buffer's position, so it goes back to the first byte after the append.
    in.setPosition(0);
    out.flags = static_cast<std::uint8_t>(in.readUnsignedByte());
    out.showCommand = static_cast<std::uint8_t>(in.readUnsignedByte());
    for (std::int32_t* value : {&out.minimisedX, &out.minimisedY, &out.maximisedX, &out.maximisedY,
                                &out.left, &out.top, &out.right, &out.bottom}) {
        *value = in.readInt();
    }
    out.stateFlag = static_cast<std::uint8_t>(in.readUnsignedByte());
    return !in.hasOverrun();
}

}  // namespace mrth::tarnwick
