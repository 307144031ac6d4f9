/*
 * Decodes map element records one opcode at a time, finds the bounds of their polygons and hands
 * out the records and their sprites. The table passes through decodeOpcode and postProcess into
 * plain fields, which getMapElementType then exposes by id. The table, the sprite cache and the
 * sprite archive pointer are shared by the whole program, each behind an accessor function.
 * loadMapElementTypes sets all three and unloadMapElementTypes empties them, so lookups belong
 * between the two calls.
 */
#include "tarnwick/morvith3/config/MapElementType.h"

#include "tarnwick/morvith3/config/SpriteLoader.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t SpriteCapacity = 256;
constexpr std::uint32_t SpriteBuckets = 257;
// n points (2 + 2 bytes and a point byte each), the value (4) and m (1).
constexpr std::uint64_t PointBytes = 5;
// With PointBytes this gives the least a polygon needs after its count: 3 points take 3 * 5 + 5 =
// 20 bytes, with m at 0.
constexpr std::uint64_t PolygonTailBytes = 5;

// Returns the pointer by reference so that load and unload can assign through the call. The
// archive is not owned: it has to stay alive until unload or the next load.
Archive*& spriteArchive() {
    static Archive* s_sprites = nullptr;
    return s_sprites;
}

// Stores a value only when it was read whole.
template <class Field, class Value>
bool keep(const Buffer& buffer, Field& field, Value value) {
    // The read is an argument of the call, so it has already run when this test is made, and an
    // overrun in it leaves the field at its earlier value.
    if (buffer.hasOverrun()) return false;
    field = static_cast<Field>(value);
    return true;
}

// Writes straight into the element instead of going through keep: when the second size check
// fails, the points and the polygon value are already stored.
bool readPolygon(MapElementType& element, Buffer& buffer) {
    const std::uint64_t points = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    if (buffer.hasOverrun() || points * PointBytes + PolygonTailBytes > buffer.remaining())
        return false;
    element.m_polygon.resize(points * 2);
    for (std::int32_t& coordinate : element.m_polygon) coordinate = buffer.readShort();
    element.m_polygonValue = buffer.readInt();
    const std::uint64_t extras = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    // The point bytes come after the extras, so both are counted here: 2 extras and 3 points need
    // 2 * 4 + 3 = 11 bytes.
    if (extras * 4 + points > buffer.remaining()) return false;
    element.m_polygonExtras.resize(extras);
    for (std::int32_t& extra : element.m_polygonExtras) extra = buffer.readInt();
    element.m_polygonPointBytes.resize(points);
    for (std::uint8_t& byte : element.m_polygonPointBytes)
        byte = static_cast<std::uint8_t>(buffer.readUnsignedByte());
    return !buffer.hasOverrun();
}

}  // namespace

bool MapElementType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            return keep(buffer, m_spriteId, buffer.readSmartInt());
        case 2:
            return keep(buffer, m_altSpriteId, buffer.readSmartInt());
        case 3:
            return keep(buffer, m_name, buffer.readString());
        case 4:
            return keep(buffer, m_textColour, buffer.readUnsignedMedium());
        case 5:
            return keep(buffer, m_altTextColour, buffer.readUnsignedMedium());
        case 6:
            return keep(buffer, m_textSize, buffer.readUnsignedByte());
        case 7: {
            const int flags = buffer.readUnsignedByte();
            if (buffer.hasOverrun()) return false;
            // Each bit can only move its flag away from the default: 0 gives false and false, 1
            // keeps the defaults true and false, 2 gives false and true, 3 gives true and true.
            if ((flags & 1) == 0) m_opcode7Bit0 = false;
            if ((flags & 2) != 0) m_opcode7Bit1 = true;
            return true;
        }
        case 8:
            return keep(buffer, m_opcode8Flag, buffer.readUnsignedByte() == 1);
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
            return keep(buffer, m_menuActions[static_cast<std::size_t>(opcode - 10)],
                        buffer.readString());
        case 15:
            return readPolygon(*this, buffer);
        case 16:
            // The opcode alone is the message; no payload is read.
            m_opcode16Flag = false;
            return true;
        case 17:
            return keep(buffer, m_secondaryName, buffer.readString());
        case 18:
            return keep(buffer, m_extraSpriteId, buffer.readSmartInt());
        case 19:
            return keep(buffer, m_category, buffer.readUnsignedShort());
        case 21:
            return keep(buffer, m_opcode21Value, buffer.readInt());
        case 22:
            return keep(buffer, m_opcode22Value, buffer.readInt());
        case 23: {
            // Collected in a local array so that the three values replace the old ones together,
            // or not at all when the record ends early.
            std::array<std::int32_t, 3> values{};
            for (std::int32_t& value : values) value = buffer.readUnsignedByte();
            return keep(buffer, m_opcode23Values, values);
        }
        case 24: {
            const std::int32_t x = buffer.readShort();
            const std::int32_t y = buffer.readShort();
            // One check after both reads keeps the pair whole: x is not stored without its y.
            if (buffer.hasOverrun()) return false;
            m_offsetX = x;
            m_offsetY = y;
            return true;
        }
        case 25:
            return keep(buffer, m_fourthSpriteId, buffer.readSmartInt());
        case 28:
            return keep(buffer, m_opcode28Value, buffer.readUnsignedByte());
        case 29:
            return keep(buffer, m_opcode29Value, buffer.readUnsignedByte());
        case 30:
            return keep(buffer, m_opcode30Value, buffer.readUnsignedByte());
        // An unlisted opcode is accepted without reading anything, so a new opcode with a payload
        // needs its own case to consume those bytes.
        default:
            return true;
    }
}

void MapElementType::postProcess(bool decoded) {
    if (!decoded) return;
    // Testing i + 1 keeps the unsigned arithmetic right for an empty polygon, where size() - 1
    // would wrap round.
    for (std::size_t i = 0; i + 1 < m_polygon.size(); i += 2) {
        const std::int32_t x = m_polygon[i];
        const std::int32_t y = m_polygon[i + 1];
        if (x < m_minX) {
            m_minX = x;
        } else if (x > m_maxX) {
            m_maxX = x;
        }
        if (y < m_minY) {
            m_minY = y;
        } else if (y > m_maxY) {
            m_maxY = y;
        }
    }
}

std::shared_ptr<const Sprite> MapElementType::getSprite() const {
    return cachedSprite(mapElementSprites(), spriteArchive(), m_spriteId);
}

DefinitionTable<MapElementType>& mapElementTable() {
    static DefinitionTable<MapElementType> table(ConfigGroups::MapElement);
    return table;
}

DefCache<const Sprite>& mapElementSprites() {
    static DefCache<const Sprite> cache(SpriteCapacity, SpriteBuckets);
    return cache;
}

void loadMapElementTypes(Archive& config, Archive& sprites) {
    // Sprites cached from an earlier archive are dropped along with the switch, so getSprite
    // cannot return one of them afterwards.
    spriteArchive() = &sprites;
    mapElementSprites().clear();
    mapElementTable().load(config);
}

void unloadMapElementTypes() {
    spriteArchive() = nullptr;
    // Sprites still held through a shared_ptr from getSprite live on until their holders let go.
    mapElementSprites().clear();
    mapElementTable().clear();
}

std::int32_t mapElementCount() {
    return mapElementTable().slotCount();
}

// The pointer is borrowed from the table, which a load refills and an unload empties, so look the
// id up again after either.
const MapElementType* getMapElementType(std::int32_t id) {
    return mapElementTable().get(id);
}

}  // namespace mrth::tarnwick
