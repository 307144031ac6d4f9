#pragma once
// Floor overlays (config group 4, one file per id): a shaped patch over a
// tile with its own colour or texture. Loaded in full when the loading
// stages have the config archive (before the underlays), with both colours
// converted once.
//
// Record opcodes, read while bytes are left (0 ends the record earlier):
//   1: rgb (3)            2: texture (1)
//   5: hideUnderlay = false
//   7: secondaryRgb (3)

#include <cstdint>

#include "tarnwick/morvith3/config/DefinitionTable.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct FloorOverlayType {
    // Readers take this colour as an overlay without colour.
    static constexpr std::int32_t NoColour = 0xFF00FF;

    std::int32_t m_rgb = 0;
    std::int32_t m_texture = -1;
    bool m_hideUnderlay = true;
    std::int32_t m_secondaryRgb = -1;  // -1: none
    std::int32_t m_hue = 0;
    std::int32_t m_saturation = 0;
    std::int32_t m_lightness = 0;
    // Stay 0 without a secondary colour.
    std::int32_t m_secondaryHue = 0;
    std::int32_t m_secondarySaturation = 0;
    std::int32_t m_secondaryLightness = 0;

    bool decodeOpcode(int opcode, Buffer& buffer);
    // Converts both colours, decoded or not.
    void postProcess(bool decoded);
};

// Builds the table from group 4 of the config archive, replacing every record.
void loadFloorOverlayTypes(Archive& config);
// The record of id; null outside the table.
const FloorOverlayType* getFloorOverlayType(std::int32_t id);
DefinitionTable<FloorOverlayType>& floorOverlayTable();

}  // namespace mrth::tarnwick
