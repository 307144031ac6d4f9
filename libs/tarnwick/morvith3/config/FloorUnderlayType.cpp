/*
 * Decodes floor underlay records and converts each record's colour into the hue, saturation,
 * lightness and multiplier kept beside it; loading and lookup share one table, built on first use.
 */
#include "tarnwick/morvith3/config/FloorUnderlayType.h"

#include "tarnwick/morvith3/config/FloorColour.h"

namespace mrth::tarnwick {

bool FloorUnderlayType::decodeOpcode(int opcode, Buffer& buffer) {
    if (opcode != 1) return true;
    const std::int32_t rgb = buffer.readUnsignedMedium();
    // A colour cut short by the end of the record fails the decode before m_rgb is touched.
    if (buffer.hasOverrun()) return false;
    m_rgb = rgb;
    return true;
}

void FloorUnderlayType::postProcess(bool) {
    const UnderlayHsl hsl = underlayHslOf(m_rgb);
    m_hue = hsl.hue;
    m_saturation = hsl.saturation;
    m_lightness = hsl.lightness;
    m_hueMultiplier = hsl.hueMultiplier;
}

DefinitionTable<FloorUnderlayType>& floorUnderlayTable() {
    static DefinitionTable<FloorUnderlayType> table(ConfigGroups::FloorUnderlay);
    return table;
}

void loadFloorUnderlayTypes(Archive& config) {
    floorUnderlayTable().load(config);
}

const FloorUnderlayType* getFloorUnderlayType(std::int32_t id) {
    return floorUnderlayTable().get(id);
}

}  // namespace mrth::tarnwick
