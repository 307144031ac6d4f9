#pragma once
// A logged-in client for the player-info tests: the login's first stream
// from the encoder places the local player, and the encoder then keeps the
// server's picture of the players.

#include <array>
#include <map>

#include "entityupdates/BitWriter.h"
#include "entityupdates/PlayerInfoEncoder.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/world/tests/EntityTestSupport.h"

namespace mrth::tarnwick::entitytest {

class PlayerInfoFixture : public EntityFixture {
protected:
    // The local player's tile inside the region.
    static constexpr std::int32_t LocalX = 50;
    static constexpr std::int32_t LocalY = 40;

    void SetUp() override {
        std::array<std::uint32_t, test::PlayerInfoEncoder::MaxPlayers> regions{};
        regions[2] = 1u << 8 | 1u;  // region x 1, y 1
        client->resetPlayerInfo();
        Buffer init =
            packetOf(encoder.encodeInit(LocalIndex, 0, BaseX + LocalX, BaseY + LocalY, regions));
        ASSERT_TRUE(client->initPlayerInfo(init));
        services->triggers.clear();
    }

    bool send(const std::map<std::int32_t, test::PlayerRecord>& records) {
        Buffer packet = packetOf(encoder.encode(records));
        const bool ok = client->readPlayerInfo(packet);
        EXPECT_EQ(packet.position(), packet.capacity());
        return ok;
    }
    static test::PlayerRecord add(std::int32_t x, std::int32_t y) {
        test::PlayerRecord record;
        record.kind = test::PlayerRecord::Kind::Add;
        record.x = x;
        record.y = y;
        return record;
    }
    static test::PlayerRecord local(test::PlayerRecord::Kind kind, std::uint32_t value) {
        test::PlayerRecord record;
        record.kind = kind;
        record.value = value;
        return record;
    }
    // Every byte has an 8-bit code: a complete prefix code.
    static std::unique_ptr<HuffmanCodec> flatCodec() {
        auto codec = std::make_unique<HuffmanCodec>();
        std::array<std::uint8_t, 256> lengths;
        lengths.fill(8);
        EXPECT_TRUE(codec->build(lengths));
        return codec;
    }
    static std::vector<std::uint8_t> compress(HuffmanCodec& codec, std::string_view text) {
        Buffer out(256);
        out.setPosition(0);
        codec.encode(out, text);
        return {out.data(), out.data() + out.position()};
    }

    test::PlayerInfoEncoder encoder;
};

}  // namespace mrth::tarnwick::entitytest
