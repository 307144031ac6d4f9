#pragma once
// World-map elements (config group 35, one file per element id): the
// labelled icons and outlined areas of the world map and minimap. Loaded in
// full when the loading stages have the config archive; their sprites load
// on demand into a cache of 256.
//
// Record opcodes (smart: readSmartInt; text: 0-terminated CP1252):
//   1 spriteId (smart)       2 altSpriteId (smart)    3 name (text)
//   4 textColour (3)         5 altTextColour (3)      6 textSize (1)
//   7 flags (1): bit 0 clear → opcode7Bit0 false (shown on the world map);
//     bit 1 set → opcode7Bit1 true (shown on the minimap)
//   8 opcode8Flag (1): true exactly when 1
//   10-14 menuActions[opcode - 10] (text)
//   15 polygon: n (1), n × (x (2), y (2)) signed, polygonValue (4),
//      m (1), m × polygonExtras (4), n × polygonPointBytes (1)
//   16 opcode16Flag = false  17 secondaryName (text)  18 extraSpriteId (smart)
//   19 category (2)          21 opcode21Value (4)     22 opcode22Value (4)
//   23 opcode23Values (3 × 1)  24 offsetX, offsetY (2 × 2, signed)
//   25 fourthSpriteId (smart)  28 opcode28Value (1)
//   29 opcode29Value (1), 30 opcode30Value (1): alignments
// After a decoded record the polygon bounds are found: an x below minX
// becomes minX, otherwise one above maxX becomes maxX (so the first point
// never sets the maxima); the same for y.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionTable.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;
class Sprite;

struct MapElementType {
    std::int32_t m_id = 0;
    std::int32_t m_spriteId = -1;
    std::int32_t m_altSpriteId = -1;
    std::string m_name;
    std::int32_t m_textColour = 0;
    std::int32_t m_altTextColour = -1;
    std::int32_t m_textSize = 0;
    std::int32_t m_opcode22Value = 0;
    std::int32_t m_opcode21Value = 0;
    bool m_opcode7Bit0 = true;
    bool m_opcode7Bit1 = false;
    bool m_opcode8Flag = true;
    std::array<std::string, 5> m_menuActions;
    std::string m_secondaryName;
    std::int32_t m_extraSpriteId = -1;
    std::vector<std::int32_t> m_polygon;  // x, y of each point
    std::int32_t m_minX = INT_MAX;
    std::int32_t m_minY = INT_MAX;
    std::int32_t m_maxX = INT_MIN;
    std::int32_t m_maxY = INT_MIN;
    std::int32_t m_polygonValue = 0;
    std::array<std::int32_t, 3> m_opcode23Values{-1, -1, -1};
    std::int32_t m_offsetX = 0;
    std::int32_t m_offsetY = 0;
    std::int32_t m_opcode29Value = 1;
    std::int32_t m_opcode30Value = 1;
    std::vector<std::int32_t> m_polygonExtras;
    std::vector<std::uint8_t> m_polygonPointBytes;
    std::int32_t m_opcode28Value = -1;
    bool m_opcode16Flag = true;
    std::int32_t m_category = -1;
    std::int32_t m_fourthSpriteId = -1;

    void setId(std::int32_t id) { m_id = id; }
    bool decodeOpcode(int opcode, Buffer& buffer);
    // The polygon bounds, for a record that had a file.
    void postProcess(bool decoded);

    // The sprite of spriteId from the sprite cache, loaded on a miss; empty
    // for a negative id or a sprite not available yet (asked for again on
    // the next call).
    std::shared_ptr<const Sprite> getSprite() const;
};

// Keeps the sprite archive (its cached sprites dropped) and builds the
// table from group 35 of the config archive, replacing every record.
void loadMapElementTypes(Archive& config, Archive& sprites);
// Empties the table and forgets the sprite archive and its sprites.
void unloadMapElementTypes();
// The file-slot count of group 35; -1 when the archive has none.
std::int32_t mapElementCount();
// The record of id; null outside 0 to mapElementCount() - 1 (scripts name
// the id).
const MapElementType* getMapElementType(std::int32_t id);
DefinitionTable<MapElementType>& mapElementTable();
DefCache<const Sprite>& mapElementSprites();

}  // namespace mrth::tarnwick
