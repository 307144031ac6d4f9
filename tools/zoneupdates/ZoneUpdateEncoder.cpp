/*
 * Writes zone updates as the bytes a client reads, either one per packet or several in a batch.
 * Both routes go through writeBody, so an update has the same body in each; what differs is how
 * its kind is told, by the packet type or by a leading byte. Bodies hold a tile's offset within
 * its zone, so the caller must pass the base the reader will use. The encoder keeps no state
 * between calls.
 */
#include "zoneupdates/ZoneUpdateEncoder.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::test {

namespace {

// Room for one body, far above need: the longest, a projectile, takes 16 bytes.
constexpr std::uint64_t MaxBodyBytes = 4096;

// The x offset goes in bits 4 to 6 and the y offset in bits 0 to 2: tile (52, 50) in zone (48, 48)
// gives 4 * 16 + 2 = 66. A tile outside the zone wraps into it, so x 57 is written as offset 1.
int positionByte(const ZoneUpdate& update, std::int32_t zoneBaseX, std::int32_t zoneBaseY) {
    return ((update.x - zoneBaseX) & 7) << 4 | ((update.y - zoneBaseY) & 7);
}

// The rotation is cut to two bits but the shape is not, so a shape must stay below 64 for the
// result to fit a byte.
int shapeByte(const ZoneUpdate& update) {
    return update.shape << 2 | (update.rotation & 3);
}

// Field order, byte order and the add, negate or subtract form differ from kind to kind and are
// part of the format. Changing one of them here shifts or alters what the reader gets. A kind
// without a case writes nothing.
void writeBody(Buffer& out, const ZoneUpdate& u, std::int32_t baseX, std::int32_t baseY) {
    const int position = positionByte(u, baseX, baseY);
    switch (u.kind) {
        case ZoneUpdate::AreaSound:
            // Radius 5 with loop count 2 gives 5 * 16 + 2 = 82. The loop count keeps three bits,
            // so 8 would be written as 0.
            out.writeByteAdd128(u.radius << 4 | (u.loopCount & 7));
            out.writeByte(position);
            out.writeShortLEAdd128(u.id);
            out.writeByte(u.delay);
            break;
        case ZoneUpdate::LocationAdded:
            out.writeByte128Minus(u.optionMask);
            out.writeShortAdd128(u.id);
            out.writeByte128Minus(shapeByte(u));
            out.writeByte(position);
            break;
        case ZoneUpdate::GroundItemAdded:
            out.writeShortLEAdd128(u.secondTimer);
            out.writeByteNeg(u.optionMask);
            out.writeShortLEAdd128(u.id);
            out.writeByte(u.flag ? 127 : 0);
            out.writeShort(u.firstTimer);
            out.writeIntLE(u.quantity);
            out.writeByte128Minus(u.kindByte);
            out.writeByteNeg(position);
            break;
        case ZoneUpdate::LocationAnimation:
            out.writeByteAdd128(shapeByte(u));
            out.writeByte(position);
            out.writeShort(u.id);
            break;
        case ZoneUpdate::GroundItemRemoved:
            out.writeShort(u.id);
            out.writeIntLE(u.quantity);
            out.writeByte(position);
            break;
        case ZoneUpdate::GroundItemOptionMask:
            out.writeShort(u.id);
            out.writeByteNeg(position);
            out.writeByte(u.optionMask);
            break;
        case ZoneUpdate::GroundItemQuantity:
            out.writeShortLE(u.id);
            out.writeInt(u.quantity);
            out.writeByteNeg(position);
            out.writeInt(u.oldQuantity);
            break;
        case ZoneUpdate::PlayerLocationForm:
            // The mask turns a negative extent into its two's complement byte: -1 goes out as 255
            // before the negation.
            out.writeByteNeg(u.extentYA & 0xFF);
            out.writeByte(position);
            out.writeShortAdd128(u.playerIndex);
            out.writeByteAdd128(u.extentYB & 0xFF);
            out.writeShortLE(u.locationId);
            out.writeByte128Minus(u.extentXA & 0xFF);
            out.writeShort(u.end);
            out.writeByteAdd128(shapeByte(u));
            out.writeShort(u.start);
            out.writeByte128Minus(u.extentXB & 0xFF);
            break;
        case ZoneUpdate::ProjectileLaunched:
            // The target is sent as 24 bits, low byte first: 0x012345 goes out as 45, 23, 01 in
            // hex.
            out.writeByte(u.target & 0xFF);
            out.writeByte((u.target >> 8) & 0xFF);
            out.writeByte((u.target >> 16) & 0xFF);
            out.writeByteNeg(u.dy & 0xFF);
            // Heights are sent in steps of four and the remainder is lost: 40 and 43 both become
            // 10.
            out.writeByte128Minus(u.startHeight / 4);
            out.writeByte(u.dx & 0xFF);
            out.writeShortLE(u.endOffset);
            out.writeByte(u.startDistance);
            out.writeShortLE(u.id);
            out.writeByte(u.endHeight / 4);
            out.writeByteAdd128(u.slope);
            out.writeByte(position);
            out.writeShortLEAdd128(u.startOffset);
            break;
        case ZoneUpdate::LocationRemoved:
            out.writeByte(shapeByte(u));
            out.writeByte(position);
            break;
        case ZoneUpdate::TileSpotAnimation:
            out.writeShortLE(u.delay);
            out.writeByte(position);
            out.writeShortAdd128(u.id);
            out.writeByte(u.height);
            break;
        default:
            break;
    }
}

// Copies up to the write position, leaving out the unused rest of the buffer.
std::vector<std::uint8_t> written(const Buffer& out) {
    return {out.data(), out.data() + out.position()};
}

}  // namespace

std::vector<std::uint8_t> ZoneUpdateEncoder::encodeBody(const ZoneUpdate& update,
                                                        std::int32_t zoneBaseX,
                                                        std::int32_t zoneBaseY) {
    Buffer out(MaxBodyBytes);
    writeBody(out, update, zoneBaseX, zoneBaseY);
    return written(out);
}

EncodedPacket ZoneUpdateEncoder::encodeSingle(const ZoneUpdate& update, std::int32_t zoneBaseX,
                                              std::int32_t zoneBaseY) {
    // The kind indexes the packet table, so it is checked first; one outside the table gets packet
    // type -1.
    const bool known = update.kind >= 0 && update.kind < ZoneUpdate::KindCount;
    return {known ? ZoneUpdate::SinglePackets[static_cast<std::size_t>(update.kind)] : -1,
            encodeBody(update, zoneBaseX, zoneBaseY)};
}

EncodedPacket ZoneUpdateEncoder::encodeBatch(std::int32_t zoneBaseX, std::int32_t zoneBaseY,
                                             const std::vector<ZoneUpdate>& updates) {
    // The extra share leaves room for the two base bytes and the kind byte before each body. With
    // no updates the batch is just the base.
    Buffer out(MaxBodyBytes * (updates.size() + 1));
    out.writeByteNeg(zoneBaseX);
    out.writeByte(zoneBaseY);
    for (const ZoneUpdate& update : updates) {
        // The kind number, not the single packet's type, tells the reader which body follows. No
        // length is written, so each body must have exactly the size its kind implies.
        out.writeByte(update.kind);
        writeBody(out, update, zoneBaseX, zoneBaseY);
    }
    return {ZoneUpdate::BatchPacket, written(out)};
}

EncodedPacket ZoneUpdateEncoder::encodeZoneBase(std::int32_t zoneBaseX, std::int32_t zoneBaseY) {
    Buffer out(2);
    // Here y goes before x, both as 128 minus the value, while encodeZoneClear and encodeBatch
    // write x first, negated, and y plain. The two orders are not interchangeable.
    out.writeByte128Minus(zoneBaseY);
    out.writeByte128Minus(zoneBaseX);
    return {ZoneUpdate::ZoneBasePacket, written(out)};
}

EncodedPacket ZoneUpdateEncoder::encodeZoneClear(std::int32_t zoneBaseX, std::int32_t zoneBaseY) {
    Buffer out(2);
    out.writeByteNeg(zoneBaseX);
    out.writeByte(zoneBaseY);
    return {ZoneUpdate::ZoneClearPacket, written(out)};
}

}  // namespace mrth::tarnwick::test
