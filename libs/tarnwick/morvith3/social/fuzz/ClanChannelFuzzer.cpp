// Full clan channels: the input as a channel record; a channel it gives
// then takes a delta of every entry type at its stamp, and every field the
// scripts read is read.
#include "tarnwick/morvith3/social/fuzz/ClanFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    Buffer record = clanfuzz::bufferOf(data, size);
    mrth::ErrorStatus status;
    const std::shared_ptr<ClanChannel> channel = ClanChannel::decode(record, status);
    clanfuzz::require((channel == nullptr) == status.Failed());
    if (!channel) return 0;
    clanfuzz::readAll(*channel);
    const std::unique_ptr<ClanChannelDelta> delta = clanfuzz::everyChannelEntry(*channel);
    clanfuzz::require(delta != nullptr && delta->applyToClanChannel(*channel));
    clanfuzz::readAll(*channel);
    return 0;
}
