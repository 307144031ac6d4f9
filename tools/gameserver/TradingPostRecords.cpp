/*
 * Encodes trading post offers in two layers: the Encode functions return bare record bytes, and
 * the Packet functions wrap them with the slot or the server time. Sizes are worked out before
 * writing, and only the bytes written are returned.
 */
#include "gameserver/TradingPostRecords.h"

#include "gameserver/InterfacePacketEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {
namespace {

using tarnwick::Buffer;

constexpr std::size_t MaxListEntries = 0xFFFF;
constexpr int TypeShift = 3;

std::vector<std::uint8_t> recordBytes(const Buffer& body) {
    return {body.data(), body.data() + body.position()};
}

}  // namespace

std::vector<std::uint8_t> EncodeOfferSlot(const OfferSlotRecord& offer) {
    Buffer body(19);
    // The masks keep each field in its own bits: status 5 with type 1 gives 5 + 8 = 13.
    body.writeByte((offer.status & 7) | (offer.type & 1) << TypeShift);
    body.writeShort(offer.item);
    body.writeInt(offer.price);
    body.writeInt(offer.count);
    body.writeInt(offer.completed);
    body.writeInt(offer.spent);
    return recordBytes(body);
}

std::vector<std::uint8_t> EncodeOfferList(const OfferListRecord& list) {
    // Checked before the cast below, as 65536 entries would not fit the two-byte count.
    if (list.entries.size() > MaxListEntries) return {};
    std::uint64_t size = 2 + 1 + 2;
    for (const OfferListEntryRecord& e : list.entries)
        size += Buffer::stringBytes(e.firstText) + Buffer::stringBytes(e.secondText) + 2 + 8 + 8;
    Buffer body(size);
    body.writeShort(list.item);
    body.writeByte(list.listType);
    body.writeShort(static_cast<int>(list.entries.size()));
    for (const OfferListEntryRecord& e : list.entries) {
        body.writeString(e.firstText);
        body.writeString(e.secondText);
        body.writeShort(e.world);
        body.writeLong(e.time);
        body.writeInt(e.price);
        body.writeInt(e.count);
    }
    return recordBytes(body);
}

ServerPacket OfferSlotPacket(int slot, const OfferSlotRecord& offer) {
    const std::vector<std::uint8_t> record = EncodeOfferSlot(offer);
    // The state byte is passed on its own and the other 18 bytes as the rest. The record always
    // has 19 bytes, so index 0 exists.
    return serverpacket::offerSlot(slot, record[0], {record.begin() + 1, record.end()});
}

ServerPacket OfferListPacket(std::int64_t serverTime, const OfferListRecord& list) {
    return serverpacket::offerList(serverTime, EncodeOfferList(list));
}

}  // namespace mrth::test
