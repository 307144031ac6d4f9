#pragma once
// A game client for the social lists that records what they tell it, a
// packet sink that keeps each request's bytes, and bodies made into
// buffers of exactly their size (so that a read past the end is one the
// address checker sees).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameserver/ClientPacketFields.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/social/SocialListHost.h"

namespace mrth::test {

class FakeSocialListHost final : public tarnwick::SocialListHost {
public:
    struct Notice {
        std::int32_t type = 0;
        std::string text;
        bool operator==(const Notice&) const = default;
    };

    const tarnwick::PlayerName& getLocalPlayerName() const override { return localName; }
    std::int32_t currentWorld() const override { return world; }
    bool isMember() const override { return member; }
    void addNotice(std::int32_t type, const std::string& text) override {
        notices.push_back({type, text});
    }
    void onFriendListChanged() override { ++friendChanges; }
    void onIgnoreListChanged() override { ++ignoreChanges; }
    void markSocialListUpdated() override { ++listStamps; }
    std::uint64_t monotonicMs() const override { return nowMs; }
    bool errorReportingEnabled() const override { return reporting; }
    void reportError(const std::string& text) override { reports.push_back(text); }

    tarnwick::PlayerName localName{"Me"};
    std::int32_t world = 301;
    bool member = true;
    std::uint64_t nowMs = 100'000;
    bool reporting = true;
    std::vector<Notice> notices;
    std::vector<std::string> reports;
    std::int32_t friendChanges = 0;
    std::int32_t ignoreChanges = 0;
    std::int32_t listStamps = 0;
};

// Each request the sender hands over: its type, body bytes and fields.
class RecordingPacketSink final : public tarnwick::ClientPacketSink {
public:
    struct Sent {
        int type = 0;
        std::vector<std::uint8_t> body;
        DecodedClientPacket decoded;
    };

    bool sendClientPacket(tarnwick::OutboundPacket& packet) override {
        if (!packet.canFrame()) return false;
        const tarnwick::Buffer& buffer = packet.buffer();
        const auto length = static_cast<std::size_t>(packet.bodyLength());
        const std::uint8_t* start = buffer.data() + buffer.position() - length;
        Sent sent{packet.type(), std::vector<std::uint8_t>(start, start + length), {}};
        sent.decoded = DecodeClientPacket(sent.type, sent.body);
        packets.push_back(std::move(sent));
        return true;
    }
    std::vector<Sent> packets;
};

// A buffer holding exactly the bytes, read from 0.
inline tarnwick::Buffer BodyOf(const std::vector<std::uint8_t>& bytes) {
    tarnwick::Buffer body(bytes.size());
    if (!bytes.empty()) body.appendBytes(bytes.data(), bytes.size());
    body.setPosition(0);
    return body;
}

}  // namespace mrth::test
