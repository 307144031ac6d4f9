#pragma once
// A trading-post offer: one of the player's own offer slots, or one offer
// of a list the server sent for an item.

#include <cstdint>

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;

struct StockMarketOffer {
    static constexpr std::int32_t SlotCount = 8;
    // An offer-slot record from its state byte on: state, item, price,
    // count, completed and spent.
    static constexpr std::uint64_t RecordBytes = 19;

    // Bits 0-2 of the state byte; 0 for an empty slot.
    std::int32_t status = 0;
    // Bit 3 of the state byte; an empty slot has type 1.
    std::int32_t type = 1;
    std::int32_t item = 0;
    std::int32_t price = 0;
    std::int32_t count = 0;
    std::int32_t completed = 0;
    std::int32_t spent = 0;

    // Reads one record from in's position (the state byte) into out. A
    // record cut short fails, with the reason in status, and leaves out as
    // it was.
    [[nodiscard]] static bool decode(Buffer& in, StockMarketOffer& out, ErrorStatus& status);
};

}  // namespace mrth::tarnwick
