#pragma once
// Floor underlays (config group 1, one file per id): the ground colour that
// is blended across tiles. Loaded in full when the loading stages have the
// config archive (after the overlays), with the colour converted once.
//
// Record opcodes, read while bytes are left (0 ends the record earlier):
//   1: rgb (3)

#include <cstdint>

#include "tarnwick/morvith3/config/DefinitionTable.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct FloorUnderlayType {
    std::int32_t m_rgb = 0;
    std::int32_t m_hue = 0;  // weighted by the multiplier
    std::int32_t m_saturation = 0;
    std::int32_t m_lightness = 0;
    std::int32_t m_hueMultiplier = 0;  // at least 1 once converted

    bool decodeOpcode(int opcode, Buffer& buffer);
    // Converts the colour, decoded or not.
    void postProcess(bool decoded);
};

// Builds the table from group 1 of the config archive, replacing every record.
void loadFloorUnderlayTypes(Archive& config);
// The record of id; null outside the table.
const FloorUnderlayType* getFloorUnderlayType(std::int32_t id);
DefinitionTable<FloorUnderlayType>& floorUnderlayTable();

}  // namespace mrth::tarnwick
