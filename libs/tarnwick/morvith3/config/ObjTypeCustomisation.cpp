/*
 * Decodes the colours and textures of one worn object from appearance bytes, starting from copies
 * of the object's own lists so that the shared definition stays unchanged.
 */
#include "tarnwick/morvith3/config/ObjTypeCustomisation.h"

#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr int NoSlot = 15;
constexpr std::size_t CustomisableTargets = 2;

void readSlots(Buffer& buffer, std::vector<std::uint16_t>& targets) {
    const int slots = buffer.readUnsignedByte();
    // The byte 0xF1 gives slot 1, then 15, so one short follows.
    for (const int slot : {slots & 0xF, slots >> 4}) {
        if (slot == NoSlot) continue;
        // Read before the slot is checked, since a dropped value still takes up its two bytes.
        const auto value = static_cast<std::uint16_t>(buffer.readUnsignedShort());
        if (targets.size() == CustomisableTargets &&
            static_cast<std::size_t>(slot) < CustomisableTargets)
            targets[static_cast<std::size_t>(slot)] = value;
    }
}

}  // namespace

std::shared_ptr<ObjTypeCustomisation> decodeObjTypeCustomisation(std::int32_t objectId,
                                                                 Buffer& buffer) {
    // A buffer already overrun is refused as well: its flag is sticky.
    const int flags = buffer.readUnsignedByte();
    // Stops before the object lookup when there was no flags byte to read.
    if (buffer.hasOverrun()) return nullptr;
    const std::shared_ptr<const ObjType> object = getObjType(objectId);
    auto customisation = std::make_shared<ObjTypeCustomisation>();
    customisation->m_recolourTo = object->m_recolourTo;
    customisation->m_retextureTo = object->m_retextureTo;
    if ((flags & 1) != 0) readSlots(buffer, customisation->m_recolourTo);
    if ((flags & 2) != 0) readSlots(buffer, customisation->m_retextureTo);
    // A short read inside readSlots shows up here, and the partly filled result is discarded.
    if (buffer.hasOverrun()) return nullptr;
    return customisation;
}

}  // namespace mrth::tarnwick
