#pragma once
// The trading post's server packets as whole, valid records: one offer
// slot from its state byte on (packet 68 after the slot byte) and an offer
// list after its present byte and server time (packet 43). Tests cut or
// alter the bytes for the malformed cases. Texts are UTF-8 and go out in
// code page 1252.

#include <cstdint>
#include <string>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"

namespace mrth::test {

struct OfferSlotRecord {
    int status = 0;  // 0-7: bits 0-2 of the state byte
    int type = 0;    // 0 or 1: bit 3
    int item = 0;    // unsigned 16-bit
    std::int32_t price = 0;
    std::int32_t count = 0;
    std::int32_t completed = 0;
    std::int32_t spent = 0;
};

struct OfferListEntryRecord {
    std::string firstText;
    std::string secondText;
    int world = 0;          // unsigned 16-bit
    std::int64_t time = 0;  // server time of the offer, milliseconds
    std::int32_t price = 0;
    std::int32_t count = 0;
};

struct OfferListRecord {
    int item = 0;      // unsigned 16-bit
    int listType = 1;  // 1: the offers are of type 1; anything else type 0
    std::vector<OfferListEntryRecord> entries;  // at most 65535
};

// The 19 bytes of the record: state, item, price, count, completed, spent.
std::vector<std::uint8_t> EncodeOfferSlot(const OfferSlotRecord& offer);
// Empty when the entries do not fit the 16-bit count.
std::vector<std::uint8_t> EncodeOfferList(const OfferListRecord& list);

// Packet 68 for the slot with the record, and packet 43 with the list at
// the server time.
ServerPacket OfferSlotPacket(int slot, const OfferSlotRecord& offer);
ServerPacket OfferListPacket(std::int64_t serverTime, const OfferListRecord& list);

}  // namespace mrth::test
