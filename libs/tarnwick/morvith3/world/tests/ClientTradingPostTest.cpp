// The trading-post packets on the client's own social services and VM:
// offer slots (68) and offer lists (43) from the fake game server's
// encoders fill the client's models, and scripts read and sort them; the
// offer ages are told on a fake monotonic clock.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ClientScriptRun.h"
#include "InterfaceTestClient.h"
#include "core/Clock.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/TradingPostRecords.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick::worldtest {
namespace {

using Ints = std::vector<std::int32_t>;
using mrth::test::OfferListRecord;
using mrth::test::OfferSlotRecord;

constexpr std::int32_t TradingScript = 961;
constexpr std::int32_t OwnWorld = 301;
constexpr std::int64_t ServerTime = 1'700'000'000'000;

class ClientTradingPostTest : public testing::Test {
protected:
    ClientTradingPostTest() : test(EncodedInterfaces({{0, {Layer()}}})) {
        client().setWorldId(OwnWorld);
    }

    Ints run(const std::string& text) { return RunClientScript(client(), text, TradingScript); }
    // The body's position after the client handled the packet.
    std::uint64_t handle(const mrth::test::ServerPacket& packet) {
        Buffer body(packet.second.size());
        body.appendBytes(packet.second.data(), packet.second.size());
        body.setPosition(0);
        (void)client().handleServerPacket(packet.first, body);
        EXPECT_FALSE(body.hasOverrun());
        return body.position();
    }
    std::tuple<int, int, int, int, int, int, int> slot(std::size_t index) {
        const std::optional<StockMarketOffer>& held = client().socialModels().offers[index];
        if (!held) return {-1, -1, -1, -1, -1, -1, -1};
        return {held->status, held->type, held->item, held->price,
                held->count, held->completed, held->spent};
    }
    Client& client() { return test.client; }

    InterfaceTestClient test;
};

TEST_F(ClientTradingPostTest, OfferSlotsTakeTheirRecordOrAnEmptyOffer) {
    // State 0 is an empty offer whatever follows it; each record is the
    // 19 bytes after the slot byte.
    EXPECT_EQ(handle(mrth::test::OfferSlotPacket(2, {0, 0, 4, 510, 3, 1, 510})), 20u);
    EXPECT_EQ(slot(2), std::make_tuple(0, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(handle(mrth::test::OfferSlotPacket(3, {3, 1, 6, 30, 1, 0, 0})), 20u);  // 0x0B
    EXPECT_EQ(slot(3), std::make_tuple(3, 1, 6, 30, 1, 0, 0));
    EXPECT_EQ(handle(mrth::test::OfferSlotPacket(7, {5, 0, 4, 500, 2, 2, 1000})), 20u);
    // Outside the eight slots: logged, consumed, nothing kept.
    EXPECT_EQ(handle(mrth::test::OfferSlotPacket(8, {2, 1, 9, 9, 9, 9, 9})), 20u);
    EXPECT_EQ(handle(mrth::test::OfferSlotPacket(9, {0, 0, 0, 0, 0, 0, 0})), 20u);
    for (const std::size_t other : {0u, 1u, 4u, 5u, 6u}) EXPECT_EQ(std::get<0>(slot(other)), -1);

    EXPECT_EQ(run("push_int 3\nop 3903 0\npush_int 3\nop 3904 0\npush_int 2\nop 3910 0\n"
                  "push_int 7\nop 3912 0\npush_int 7\nop 3908 0"),
              (Ints{1, 6, 1, 1, 1000}));
}

TEST_F(ClientTradingPostTest, OfferListsAreReadSortedAndAgedOnTheMonotonicClock) {
    mrth::test::FakeClock clock(5'000'000 * NanosecondsPerMillisecond);
    const ScopedProcessClock scoped(clock);
    OfferListRecord list;
    list.item = 4;
    list.entries = {{"Rowan", "Keen edge", 318, ServerTime - 65000, 540, 2},
                    {"Hazel", "Barely used", OwnWorld, ServerTime - 1000, 515, 1},
                    {"Sorrel", "Quick sale", 302, ServerTime, 499, 1}};
    (void)handle(mrth::test::OfferListPacket(ServerTime, list));
    ASSERT_NE(client().socialModels().offerList, nullptr);
    EXPECT_EQ(client().socialModels().offerList->timeOffsetMilliseconds, 5'000'000 - ServerTime);

    EXPECT_EQ(run("op 3919 0\npush_int 0\nop 3926 0\npush_int 0\nop 3923 0"), (Ints{3, 4}));
    EXPECT_EQ(LastScriptString(client()), "0:1:5");
    clock.AdvanceMilliseconds(3'720'000);
    EXPECT_EQ(run("push_int 0\nop 3923 0"), Ints{});
    EXPECT_EQ(LastScriptString(client()), "1:3:5");

    // World descending with the own world first: the others, highest first.
    EXPECT_EQ(run("push_int 0\npush_int 1\nop 3916 0\npush_int 0\nop 3920 0\npush_int 1\nop 3920 0"
                  "\npush_int 2\nop 3920 0\npush_int 0\nop 3921 0"),
              (Ints{318, 302, OwnWorld}));
    EXPECT_EQ(LastScriptString(client()), "Rowan");
    // By price ascending.
    EXPECT_EQ(run("push_int 1\nop 3915 0\npush_int 0\nop 3925 0\npush_int 2\nop 3925 0"),
              (Ints{499, 540}));

    // A list whose count passes its body replaces the old one with none;
    // so does a packet without a list.
    std::vector<std::uint8_t> counted = mrth::test::EncodeOfferList(list);
    counted[4] = 40;
    (void)handle(mrth::test::serverpacket::offerList(ServerTime, counted));
    EXPECT_EQ(client().socialModels().offerList, nullptr);
    (void)handle(mrth::test::OfferListPacket(ServerTime, list));
    ASSERT_NE(client().socialModels().offerList, nullptr);
    (void)handle(mrth::test::serverpacket::offerList(std::nullopt, {}));
    EXPECT_EQ(client().socialModels().offerList, nullptr);
    EXPECT_EQ(run("op 3919 0"), Ints{0});
}

TEST_F(ClientTradingPostTest, WithoutAPriceTableEveryItemHasNoPrice) {
    ASSERT_EQ(client().priceDatabase(), nullptr);
    EXPECT_EQ(run("push_int 4\nop 3932 0"), (Ints{0, -1}));
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
