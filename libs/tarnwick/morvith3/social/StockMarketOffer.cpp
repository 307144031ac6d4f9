/*
 * Unpacks one fixed-size offer record from a buffer, checking the length before the first read so
 * a failure leaves the output unchanged.
 */
#include "tarnwick/morvith3/social/StockMarketOffer.h"

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t StatusMask = 0x7;
constexpr std::int32_t TypeShift = 3;

}  // namespace

bool StockMarketOffer::decode(Buffer& in, StockMarketOffer& out, ErrorStatus& status) {
    if (in.remaining() < RecordBytes) {
        status.Fail("StockMarketOffer.decode - offer record cut short");
        return false;
    }
    const std::int32_t state = in.readUnsignedByte();
    out.status = state & StatusMask;
    // The shift binds before the mask, so a state of 13 gives status 5 and type 1.
    out.type = state >> TypeShift & 1;
    out.item = in.readUnsignedShort();
    out.price = in.readInt();
    out.count = in.readInt();
    out.completed = in.readInt();
    out.spent = in.readInt();
    return true;
}

}  // namespace mrth::tarnwick
