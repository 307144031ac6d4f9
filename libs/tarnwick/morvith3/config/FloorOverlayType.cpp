/*
 * Decodes floor overlays into one table loaded as a whole and derives their HSL colours.
 * DefinitionTable::load runs decodeOpcode for each opcode of a record, then postProcess for every
 * id, with or without a file, so the derived fields follow the final RGB values. Until
 * loadFloorOverlayTypes has run, getFloorOverlayType answers null.
 */
#include "tarnwick/morvith3/config/FloorOverlayType.h"

#include "tarnwick/morvith3/config/FloorColour.h"

namespace mrth::tarnwick {

bool FloorOverlayType::decodeOpcode(int opcode, Buffer& buffer) {
    // Each value is taken only when whole: a cut record keeps what came before.
    switch (opcode) {
        case 1:
        case 7: {
            const std::int32_t rgb = buffer.readUnsignedMedium();
            // False only stops the decoding: the table counts the record as cut but keeps it,
            // where a DefinitionStore would reset it.
            if (buffer.hasOverrun()) return false;
            (opcode == 1 ? m_rgb : m_secondaryRgb) = rgb;
            break;
        }
        case 2: {
            const std::int32_t texture = buffer.readUnsignedByte();
            if (buffer.hasOverrun()) return false;
            m_texture = texture;
            break;
        }
        case 5:
            m_hideUnderlay = false;
            break;
        default:
            break;
    }
    return true;
}

void FloorOverlayType::postProcess(bool) {
    // Three unsigned bytes can never read as -1, so it marks an absent secondary colour, whose HSL
    // fields are then left alone.
    if (m_secondaryRgb != -1) {
        const OverlayHsl secondary = overlayHslOf(m_secondaryRgb);
        m_secondaryHue = secondary.hue;
        m_secondarySaturation = secondary.saturation;
        m_secondaryLightness = secondary.lightness;
    }
    const OverlayHsl primary = overlayHslOf(m_rgb);
    m_hue = primary.hue;
    m_saturation = primary.saturation;
    m_lightness = primary.lightness;
}

DefinitionTable<FloorOverlayType>& floorOverlayTable() {
    static DefinitionTable<FloorOverlayType> table(ConfigGroups::FloorOverlay);
    return table;
}

void loadFloorOverlayTypes(Archive& config) {
    // Destroys the records of an earlier load, so pointers taken before it dangle.
    floorOverlayTable().load(config);
}

const FloorOverlayType* getFloorOverlayType(std::int32_t id) {
    return floorOverlayTable().get(id);
}

}  // namespace mrth::tarnwick
