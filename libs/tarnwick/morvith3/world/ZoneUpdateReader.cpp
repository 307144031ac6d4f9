/*
 * Decodes zone-update packets into ZoneUpdate records by pulling fields from a Buffer in wire
 * order. A batch first reads its zone base, then alternates a sub-kind byte with a body until the
 * packet is used up; each body goes through the same decoder that serves a lone update. Tiles come
 * out as the zone base plus an offset of 0 to 7 on each axis, so a base must be known before a
 * body is read. No state is kept here between calls: the base lives with the caller and the read
 * position in the Buffer. Running out of bytes is checked after a group of reads rather than after
 * each one.
 */
#include "tarnwick/morvith3/world/ZoneUpdateReader.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

// Reinterprets the low eight bits as two's complement: 254 becomes -2, 127 stays 127.
std::int32_t signedByte(int value) {
    return static_cast<std::int8_t>(value & 0xFF);
}

// The byte packs x in bits 4 to 6 and y in bits 0 to 2: 0x35 is 3 tiles east and 5 north of the
// zone base.
void placeAt(ZoneUpdate& update, int position, std::int32_t zoneBaseX, std::int32_t zoneBaseY) {
    // Bit 7 and bit 3 carry nothing.
    update.x = zoneBaseX + ((position >> 4) & 7);
    update.y = zoneBaseY + (position & 7);
}

// The low two bits are the quarter turn and the rest the shape: 42 gives shape 10, rotation 2.
void takeShape(ZoneUpdate& update, int shapeByte) {
    update.shape = shapeByte >> 2;
    update.rotation = shapeByte & 3;
}

}  // namespace

// The order of the reads and the accessor chosen for each field are the wire format: changing
// either misreads this body and, in a batch, those after it. On false the update may be partly
// filled, so its fields must not be used.
bool ZoneUpdateReader::readBody(std::int32_t kind, Buffer& body, std::int32_t zoneBaseX,
                                std::int32_t zoneBaseY, ZoneUpdate& update) {
    // A reused record would otherwise keep fields of an earlier sub-kind that this body does not
    // set.
    update = ZoneUpdate{};
    update.kind = kind;
    switch (kind) {
        case ZoneUpdate::AreaSound: {
            // Radius in the high four bits, loops in the low three: 0x53 is radius 5 and 3 loops;
            // bit 3 is dropped.
            const int packed = body.readUnsignedByteAdd128();
            update.radius = packed >> 4;
            update.loopCount = packed & 7;
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            update.id = body.readUnsignedShortLEAdd128();
            update.delay = body.readUnsignedByte();
            break;
        }
        case ZoneUpdate::LocationAdded:
            update.optionMask = body.readUnsignedByte128Minus();
            update.id = body.readUnsignedShortAdd128();
            takeShape(update, body.readUnsignedByte128Minus());
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            break;
        case ZoneUpdate::GroundItemAdded:
            update.secondTimer = body.readUnsignedShortLEAdd128();
            update.optionMask = body.readUnsignedByteNeg();
            update.id = body.readUnsignedShortLEAdd128();
            // Only the exact value 127 sets the flag; other non-zero bytes leave it false.
            update.flag = body.readUnsignedByte() == 127;
            update.firstTimer = body.readUnsignedShort();
            update.quantity = body.readIntLE();
            update.kindByte = body.readUnsignedByte128Minus();
            placeAt(update, body.readUnsignedByteNeg(), zoneBaseX, zoneBaseY);
            break;
        case ZoneUpdate::LocationAnimation:
            takeShape(update, body.readUnsignedByteAdd128());
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            update.id = body.readUnsignedShort();
            break;
        case ZoneUpdate::GroundItemRemoved:
            update.id = body.readUnsignedShort();
            update.quantity = body.readIntLE();
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            break;
        case ZoneUpdate::GroundItemOptionMask:
            update.id = body.readUnsignedShort();
            placeAt(update, body.readUnsignedByteNeg(), zoneBaseX, zoneBaseY);
            update.optionMask = body.readUnsignedByte();
            break;
        case ZoneUpdate::GroundItemQuantity:
            update.id = body.readUnsignedShortLE();
            update.quantity = body.readInt();
            // The tile sits between the two quantities, the new one first and the old one last.
            placeAt(update, body.readUnsignedByteNeg(), zoneBaseX, zoneBaseY);
            update.oldQuantity = body.readInt();
            break;
        case ZoneUpdate::PlayerLocationForm:
            // The four extents are signed, so they can reach to either side of zero, and they
            // arrive scattered among the other fields.
            update.extentYA = signedByte(body.readUnsignedByteNeg());
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            update.playerIndex = body.readUnsignedShortAdd128();
            update.extentYB = signedByte(body.readUnsignedByteAdd128());
            // The location goes into locationId here; id stays 0 for this sub-kind.
            update.locationId = body.readUnsignedShortLE();
            update.extentXA = signedByte(body.readUnsignedByte128Minus());
            update.end = body.readUnsignedShort();
            takeShape(update, body.readUnsignedByteAdd128());
            update.start = body.readUnsignedShort();
            update.extentXB = signedByte(body.readUnsignedByte128Minus());
            break;
        case ZoneUpdate::ProjectileLaunched: {
            // Least significant byte first. Shifting up by 8 puts bit 23 in the sign bit, and the
            // shift back down copies it: FE FF FF gives -2.
            const int low = body.readUnsignedByte();
            const int middle = body.readUnsignedByte();
            const int high = body.readUnsignedByte();
            // 24 bits, sign-extended.
            update.target = static_cast<std::int32_t>(
                                static_cast<std::uint32_t>(low | middle << 8 | high << 16) << 8) >>
                            8;
            update.dy = signedByte(body.readUnsignedByteNeg());
            update.startHeight = body.readUnsignedByte128Minus() * 4;
            update.dx = signedByte(body.readUnsignedByte());
            update.endOffset = body.readUnsignedShortLE();
            update.startDistance = body.readUnsignedByte();
            update.id = body.readUnsignedShortLE();
            update.endHeight = body.readUnsignedByte() * 4;
            update.slope = body.readUnsignedByteAdd128();
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            update.startOffset = body.readUnsignedShortLEAdd128();
            break;
        }
        case ZoneUpdate::LocationRemoved:
            // No location id is sent: the tile, shape and rotation are all a removal carries.
            takeShape(update, body.readUnsignedByte());
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            break;
        case ZoneUpdate::TileSpotAnimation:
            update.delay = body.readUnsignedShortLE();
            placeAt(update, body.readUnsignedByte(), zoneBaseX, zoneBaseY);
            update.id = body.readUnsignedShortAdd128();
            update.height = body.readUnsignedByte();
            break;
        default:
            return false;
    }
    // One check covers all the reads above, since an overrun is still reported after the last of
    // them.
    return !body.hasOverrun();
}

// On false, updates still holds the bodies decoded before the bad one, and the zone base may
// already have moved to this packet's.
bool ZoneUpdateReader::readBatch(Buffer& packet, std::int32_t& zoneBaseX, std::int32_t& zoneBaseY,
                                 std::vector<ZoneUpdate>& updates) {
    updates.clear();
    // The batch header has the same layout as the zone-clear packet, x before y.
    if (!readZoneClear(packet, zoneBaseX, zoneBaseY)) return false;
    while (packet.remaining() > 0) {
        const std::int32_t kind = packet.readUnsignedByte();
        ZoneUpdate update;
        if (!readBody(kind, packet, zoneBaseX, zoneBaseY, update)) return false;
        updates.push_back(update);
    }
    return true;
}

// The base is assigned only after both bytes are known to be present, so a short packet leaves the
// caller's previous base as it was.
bool ZoneUpdateReader::readZoneBase(Buffer& packet, std::int32_t& zoneBaseX,
                                    std::int32_t& zoneBaseY) {
    const std::int32_t y = packet.readUnsignedByte128Minus();
    const std::int32_t x = packet.readUnsignedByte128Minus();
    if (packet.hasOverrun()) return false;
    zoneBaseX = x;
    zoneBaseY = y;
    return true;
}

// Besides the order, x and y use different byte accessors here, so this cannot share its reads
// with readZoneBase.
bool ZoneUpdateReader::readZoneClear(Buffer& packet, std::int32_t& zoneBaseX,
                                     std::int32_t& zoneBaseY) {
    const std::int32_t x = packet.readUnsignedByteNeg();
    const std::int32_t y = packet.readUnsignedByte();
    if (packet.hasOverrun()) return false;
    zoneBaseX = x;
    zoneBaseY = y;
    return true;
}

}  // namespace mrth::tarnwick
