// Clan channel deltas: the input as a delta, applied at its stamp to a
// channel decoded from the sample record, then once more out of turn.
#include "tarnwick/morvith3/social/fuzz/ClanFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    Buffer body = clanfuzz::bufferOf(data, size);
    mrth::ErrorStatus status;
    const std::unique_ptr<ClanChannelDelta> delta = ClanChannelDelta::decode(body, status);
    clanfuzz::require((delta == nullptr) == status.Failed());
    if (!delta) return 0;
    const std::shared_ptr<ClanChannel> channel = clanfuzz::sampleChannel();
    clanfuzz::require(channel != nullptr);
    channel->clanHash = delta->clanHash;
    channel->updateNumber = delta->updateNumber;
    clanfuzz::require(delta->applyToClanChannel(*channel));
    clanfuzz::readAll(*channel);
    const std::size_t members = channel->members.size();
    clanfuzz::require(!delta->applyToClanChannel(*channel) && channel->members.size() == members);
    return 0;
}
