// The walk click: the tile under the pointer on the turned map at three
// yaws and three scales, client packet 37's fields and bytes for each run
// mode (read back by the fake server's decoder), the span test, what stops
// a click, and the wheel zoom and hover that follow.
#include <gtest/gtest.h>

#include "MinimapTestSupport.h"
#include "gameserver/ClientPacketFields.h"

namespace mrth::tarnwick::minimaptest {
namespace {

using ClickSprites = test::MinimapFixtureSprites;

constexpr std::int32_t ClickLeft = 30;
constexpr std::int32_t ClickTop = 40;
// The 170 x 160 mask's centre.
constexpr std::int32_t CentreX = 85;
constexpr std::int32_t CentreY = 80;
constexpr std::int32_t BaseX = 3200;
constexpr std::int32_t BaseY = 3264;

class MinimapClick : public MinimapRig {
protected:
    MinimapClick() : component(test::MinimapFixtureComponent(ClickSprites::MapMask)) {
        host.viewState.baseX = BaseX;
        host.viewState.baseY = BaseY;
        host.gesture = 2;
    }
    // A click at (column, row) of the component; true when it walked.
    bool clickAt(std::int32_t column, std::int32_t row) {
        host.pointer = {ClickLeft + column, ClickTop + row};
        const std::size_t before = host.packets.types.size();
        minimap.handleClick(*component, ClickLeft, ClickTop, true);
        return host.packets.types.size() > before;
    }

    ComponentHandle component;
};

TEST_F(MinimapClick, TheTileUnderThePointerFollowsTheYawAndTheScale) {
    // 20 pixels right of and 12 above the centre, from the player at fine
    // (1600, 1344) (tile 12.5, 10.5).
    struct Case {
        std::int32_t yaw;
        std::int32_t scale;
        std::int32_t tileX;
        std::int32_t tileY;
    };
    const Case cases[] = {
        {0, 2, 22, 16},    {0, 4, 17, 13},   {0, 8, 15, 12},   // east and north
        {512, 2, 6, 20},   {512, 4, 9, 15},  {512, 8, 11, 13},  // a quarter turn
        {1024, 2, 2, 4},   {1024, 4, 7, 7},  {1024, 8, 10, 9},  // half a turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.yaw) + " at scale " + std::to_string(c.scale));
        host.viewState.yaw = c.yaw;
        minimap.setZoom(&scene, c.scale, 0);
        host.gesture = 2;
        ASSERT_TRUE(clickAt(CentreX + 20, CentreY - 12));
        ASSERT_FALSE(host.destinations.empty());
        EXPECT_EQ(host.destinations.back(), std::make_pair(c.tileX, c.tileY));
        const test::DecodedClientPacket packet =
            test::DecodeClientPacket(37, host.packets.bodies.back());
        ASSERT_TRUE(packet.error.empty()) << packet.error;
        EXPECT_EQ(packet.number("x"), BaseX + c.tileX);
        EXPECT_EQ(packet.number("y"), BaseY + c.tileY);
        EXPECT_EQ(packet.number("yaw"), c.yaw);
        // The click is taken: the gesture is spent.
        EXPECT_EQ(host.gesture, Minimap::WalkClickGesture);
    }
}

TEST_F(MinimapClick, PacketThirtySevenCarriesTheRunModeOffsetsAndCheckBytes) {
    host.viewState.yaw = 300;
    struct Case {
        std::set<std::int32_t> keys;
        std::int32_t mode;
    };
    const Case cases[] = {{{}, 0}, {{Minimap::ShiftKey}, 0}, {{Minimap::RunKey}, 1},
                          {{Minimap::RunKey, Minimap::ShiftKey}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        host.keys = c.keys;
        host.gesture = 3;
        ASSERT_TRUE(clickAt(CentreX - 7, CentreY + 5));
        const std::vector<std::uint8_t>& body = host.packets.bodies.back();
        ASSERT_EQ(host.packets.types.back(), 37);
        ASSERT_EQ(body.size(), 18u);
        const test::DecodedClientPacket packet = test::DecodeClientPacket(37, body);
        ASSERT_TRUE(packet.error.empty()) << packet.error;
        EXPECT_EQ(packet.number("mod"), c.mode);
        EXPECT_EQ(packet.number("offsetX"), 256 - 7);  // one signed byte
        EXPECT_EQ(packet.number("offsetY"), 5);
        EXPECT_EQ(packet.number("fineX"), FineCentre(12));
        EXPECT_EQ(packet.number("fineY"), FineCentre(10));
        // The run mode's byte is sent + 128; the check bytes as they stand.
        EXPECT_EQ(body[4], 128 + c.mode);
        EXPECT_EQ(std::vector<std::uint8_t>(body.begin() + 9, body.begin() + 13),
                  (std::vector<std::uint8_t>{57, 0, 0, 89}));
        EXPECT_EQ(body[17], 63);
    }
}

TEST_F(MinimapClick, BothEndsOfARowsSpanAreTakenAndNothingPastThem) {
    const SpriteMask& mask = *[this] {
        bool ready = true;
        return component->getSpriteMask(false, ready);
    }();
    const std::int32_t row = 20;
    const std::int32_t first = mask.starts[static_cast<std::size_t>(row)];
    const std::int32_t length = mask.lengths[static_cast<std::size_t>(row)];
    ASSERT_GT(first, 0);
    EXPECT_FALSE(clickAt(first - 1, row));
    EXPECT_TRUE(clickAt(first, row));
    host.gesture = 2;
    EXPECT_TRUE(clickAt(first + length, row));
    host.gesture = 2;
    EXPECT_FALSE(clickAt(first + length + 1, row));
    EXPECT_FALSE(clickAt(CentreX, -1));
    EXPECT_FALSE(clickAt(CentreX, mask.height));
}

TEST_F(MinimapClick, NoWalkWithoutAClickOrWhileTheMenuIsOpen) {
    for (const std::int32_t gesture : {0, 1, 4, 17}) {
        host.gesture = gesture;
        EXPECT_FALSE(clickAt(CentreX, CentreY)) << gesture;
    }
    host.gesture = 2;
    host.menu = true;
    EXPECT_FALSE(clickAt(CentreX, CentreY));
    host.menu = false;
    const ComponentHandle plain = test::MinimapFixtureComponent(-1);
    host.pointer = {ClickLeft + CentreX, ClickTop + CentreY};
    minimap.handleClick(*plain, ClickLeft, ClickTop, true);
    EXPECT_TRUE(host.packets.types.empty());
    EXPECT_TRUE(host.destinations.empty());
}

TEST_F(MinimapClick, TheWheelOverTheMapZoomsOneStepAFrameWithinTwoToEight) {
    host.gesture = 0;
    host.wheel = -1;
    for (const std::int32_t expected : {5, 6, 7, 8, 8}) {
        minimap.handleClick(*component, ClickLeft, ClickTop, true);
        EXPECT_EQ(minimap.scale(), expected);
    }
    host.wheel = 3;
    for (const std::int32_t expected : {7, 6, 5, 4, 3, 2, 2}) {
        minimap.handleClick(*component, ClickLeft, ClickTop, true);
        EXPECT_EQ(minimap.scale(), expected);
    }
    EXPECT_EQ(minimap.imageSide(), 2 * 104 + 96);
    // Not over the map, or with the wheel zoom off: no change.
    minimap.handleClick(*component, ClickLeft, ClickTop, false);
    EXPECT_EQ(minimap.scale(), 2);
    minimap.setWheelZoom(false);
    minimap.handleClick(*component, ClickLeft, ClickTop, true);
    EXPECT_EQ(minimap.scale(), 2);
}

TEST_F(MinimapClick, TheHoveredComponentIsSetOverTheMapAndClearedOffIt) {
    host.gesture = 0;
    minimap.handleClick(*component, ClickLeft, ClickTop, true);
    EXPECT_EQ(host.hovered, component.get());
    minimap.handleClick(*component, ClickLeft, ClickTop, false);
    EXPECT_EQ(host.hovered, nullptr);
    // A state that takes no clicks leaves everything alone.
    minimap.handleClick(*component, ClickLeft, ClickTop, true);
    minimap.setState(1);
    host.wheel = -1;
    minimap.handleClick(*component, ClickLeft, ClickTop, false);
    EXPECT_EQ(host.hovered, component.get());
    EXPECT_EQ(minimap.scale(), 4);
}

}  // namespace
}  // namespace mrth::tarnwick::minimaptest
