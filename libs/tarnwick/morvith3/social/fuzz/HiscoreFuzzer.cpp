// Hiscore answers: the input as the results record of a server reply, and
// as the CSV body of a website answer; then every entry the scripts can
// ask for is read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"

namespace {

class NoPackets final : public mrth::tarnwick::ClientPacketSink {
public:
    bool sendClientPacket(mrth::tarnwick::OutboundPacket&) override { return false; }
};

void readAll(const mrth::tarnwick::HiscoreLookup& lookup) {
    static_cast<void>(lookup.getState());
    static_cast<void>(lookup.overall());
    for (std::int32_t index = -1; index <= 70; ++index) {
        static_cast<void>(lookup.skill(index));
        static_cast<void>(lookup.activity(index));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NoPackets sink;
    mrth::tarnwick::ClientPacketSender sender(sink);
    mrth::tarnwick::ClientHiscoreLookup lookup(sender, nullptr);

    mrth::tarnwick::Buffer body(size);
    if (size > 0) body.appendBytes(data, size);
    body.setPosition(0);
    lookup.readServerResults(body);
    readAll(lookup);

    lookup.reset();
    static_cast<void>(lookup.parseCsv(std::string_view(reinterpret_cast<const char*>(data), size)));
    readAll(lookup);
    return 0;
}
