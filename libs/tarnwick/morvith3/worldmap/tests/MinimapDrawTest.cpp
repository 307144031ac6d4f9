// The minimap drawn into a 170 x 160 disc: against its goldens at yaw 0
// (the hint's marker) and 512 (its rim arrow), and through the recording
// toolkit for the rules the goldens rest on: marker distances, the hint's
// distances and blinking, the states that black the map and the compass,
// the dots left out, tile highlights and the centre mark.
#include <gtest/gtest.h>

#include "MinimapTestSupport.h"
#include "core/HslColour.h"
#include "minimapcard/MinimapCard.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick::minimaptest {
namespace {

using test::ToolkitOp;
using DrawSprites = test::MinimapFixtureSprites;

// The card leaves a margin of 5 pixels around the 170 x 160 disc: 5 + 170 + 5 = 180 wide and 5 +
// 160 + 5 = 170 high.
constexpr std::int32_t Left = 5;
constexpr std::int32_t Top = 5;
constexpr std::int32_t CardWidth = 180;
constexpr std::int32_t CardHeight = 170;

// Draws the rig's minimap into a masked component. Most tests set up the host's view, record one
// draw and count the toolkit calls by operation; tests that care about the pixels use goldens, a
// software toolkit or the built sprite instead.
class MinimapDraw : public MinimapRig {
protected:
    MinimapDraw() : component(test::MinimapFixtureComponent(DrawSprites::MapMask)) {}

    // The recorded calls of one draw.
    std::vector<test::ToolkitCall> drawRecorded(const MinimapHint& hint = {}) {
        // A new toolkit for each draw, so the counts belong to that draw alone and two results can
        // be compared.
        test::RecordingPixToolkit toolkit(CardWidth, CardHeight);
        EXPECT_TRUE(minimap.draw(toolkit, *component, Left, Top, hint));
        return toolkit.calls();
    }
    static std::size_t count(const std::vector<test::ToolkitCall>& calls, ToolkitOp op) {
        return static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [op](const test::ToolkitCall& c) { return c.op == op; }));
    }
    // Only the local player's view: no actors, no flag, no icons.
    void bareView(std::int32_t fineX, std::int32_t fineY) {
        // A destination x of 0 means no flag, so a test that wants one sets it after this call.
        // Actors and icons are not removed here; a test starts without them and adds its own.
        host.viewState.fineX = fineX;
        host.viewState.fineY = fineY;
        host.viewState.destinationX = 0;
    }

    ComponentHandle component;
};

TEST_F(MinimapDraw, TheDiscEqualsItsGoldensAtYawZeroAndAQuarterTurn) {
    for (const std::int32_t yaw : {0, 512}) {
        SCOPED_TRACE(yaw);
        ExpectGolden("minimap-draw-" + std::to_string(yaw) + ".png", test::MinimapDrawCardWidth,
                     test::MinimapDrawCardHeight, test::MinimapDrawCard(yaw));
    }
}

// Checks both sides of the marker limits by squared distance. Up to 50 pixels a marker is drawn
// with DrawSprite, up to 80 with DrawSpriteMasked, and past that not at all; both limits are
// inclusive.
TEST_F(MinimapDraw, MarkersArePlainWithinFiftyPixelsMaskedToEightyAndGoneBeyond) {
    // The flag's offset is (4 x + 2 - px, 4 y + 2 - py) at scale 4; the
    // player's fine position sets px and py.
    struct Case {
        std::int32_t fineX;
        std::int32_t fineY;
        std::int32_t flagX;
        std::int32_t flagY;
        std::int64_t distanceSquared;
        std::size_t plain;
        std::size_t masked;
    };
    // One pixel is 32 fine units at scale 4. First case: px = 128 / 32 = 4 and py = 64 / 32 = 2,
    // so the flag on tile (13, 0) is at (4 * 13 + 2 - 4, 2 - 2) = (50, 0). In the third, py is 1,
    // and that single pixel makes 6401 and drops the flag.
    const Case cases[] = {
        {128, 64, 13, 0, 2500, 1, 0},  // (50, 0)
        {64, 64, 20, 0, 6400, 0, 1},   // (80, 0)
        {64, 32, 20, 0, 6401, 0, 0},   // (80, 1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distanceSquared);
        bareView(c.fineX, c.fineY);
        host.viewState.destinationX = c.flagX;
        host.viewState.destinationY = c.flagY;
        const auto calls = drawRecorded();
        EXPECT_EQ(count(calls, ToolkitOp::DrawSprite), c.plain);
        EXPECT_EQ(count(calls, ToolkitOp::DrawSpriteMasked), c.masked);
    }
}

// Up to 65 pixels, inclusive, the hint is a marker at its place. Farther out it becomes a rotated
// arrow, until at 300 pixels nothing is drawn.
TEST_F(MinimapDraw, TheHintIsAMarkerNearAnArrowOnTheRimAndNothingBeyond) {
    // A tile hint's offset is (4 (x - base) + 2 - px, ...), 2 pixels in.
    struct Case {
        std::int32_t fineX;
        std::int32_t fineY;
        std::int32_t tileX;
        std::int32_t tileY;
        std::int64_t distanceSquared;
        std::size_t marker;
        std::size_t arrow;
    };
    // First case: px = 32 / 32 = 1 and py = 2, so tile (16, 0) lies at (4 * 16 + 2 - 1, 2 - 2) =
    // (65, 0). Third case: px = 3 gives (4 * 75 + 2 - 3, 4 * 6 + 2 - 2) = (299, 24), and 89401 +
    // 576 = 89977.
    const Case cases[] = {
        {32, 64, 16, 0, 4225, 1, 0},    // (65, 0)
        {32, 32, 16, 0, 4226, 0, 1},    // (65, 1)
        {96, 64, 75, 6, 89977, 0, 1},   // (299, 24): the last sum of squares below 90000
        {64, 64, 75, 0, 90000, 0, 0},   // (300, 0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distanceSquared);
        bareView(c.fineX, c.fineY);
        MinimapHint hint;
        hint.type = MinimapHint::Tile;
        hint.tileX = c.tileX;
        hint.tileY = c.tileY;
        const auto calls = drawRecorded(hint);
        // At 65 pixels the marker is past the 50 pixel limit for plain drawing, so it shows up as
        // a masked sprite.
        EXPECT_EQ(count(calls, ToolkitOp::DrawSpriteMasked), c.marker);
        EXPECT_EQ(count(calls, ToolkitOp::DrawSpriteRotated), c.arrow);
    }
}

TEST_F(MinimapDraw, TheHintBlinksTenCyclesInTwentyAndNeedsItsTarget) {
    // The player stands at pixel (50, 42), so the hint on tile (13, 11) is just (4, 4) away and is
    // drawn as a plain sprite, which is what the counts below look for.
    bareView(FineCentre(12), FineCentre(10));
    MinimapHint near;
    near.type = MinimapHint::Tile;
    near.tileX = 13;
    near.tileY = 11;
    // Shown while the cycle modulo 20 is below 10: 29 gives 9 and is shown, 19 is not.
    for (const auto& [cycle, shown] : std::vector<std::pair<std::int32_t, bool>>{
             {0, true}, {9, true}, {10, false}, {19, false}, {29, true}}) {
        SCOPED_TRACE(cycle);
        host.viewState.cycle = cycle;
        EXPECT_EQ(count(drawRecorded(near), ToolkitOp::DrawSprite), shown ? 1u : 0u);
    }
    // Back in the shown half of the blink, so a count of 0 below comes from the target and not
    // from the cycle.
    host.viewState.cycle = 0;
    // The NPC and the player are put in the lookup tables but not in npcList or playerList, so
    // they get no dots and the one sprite counted is the hint.
    host.npcs[12] = {true, nullptr, FineCentre(13), FineCentre(10)};
    host.players[7] = {true, false, 0, FineCentre(11), FineCentre(10)};
    const auto drawn = [&](std::int32_t type, std::int32_t npc, std::int32_t player) {
        MinimapHint hint;
        hint.type = type;
        hint.npcIndex = npc;
        hint.playerIndex = player;
        return count(drawRecorded(hint), ToolkitOp::DrawSprite);
    };
    EXPECT_EQ(drawn(MinimapHint::Npc, 12, -1), 1u);
    EXPECT_EQ(drawn(MinimapHint::Npc, 13, -1), 0u);     // an empty slot
    EXPECT_EQ(drawn(MinimapHint::Npc, 65536, -1), 0u);  // past the table
    EXPECT_EQ(drawn(MinimapHint::Player, -1, 7), 1u);
    // An index past the player table has to draw nothing, just like an empty slot.
    EXPECT_EQ(drawn(MinimapHint::Player, -1, 2048), 0u);
    EXPECT_EQ(drawn(5, 12, 7), 0u);  // no such hint type
}

TEST_F(MinimapDraw, StatesBlackTheMapTheCompassAndRefuseTheClick) {
    const ComponentHandle compass = test::MinimapFixtureComponent(DrawSprites::CompassMask);
    struct Case {
        std::int32_t state;
        bool map;
        bool compassShown;
        bool click;
    };
    // States 2 and 5 black the map; 3, 4 and 5 black the compass; 0 and 3 accept the click. State
    // 9, above the others, behaves like 4.
    const Case cases[] = {{0, true, true, true},   {1, true, true, false},
                          {2, false, true, false}, {3, true, false, true},
                          {4, true, false, false}, {5, false, false, false},
                          {9, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        minimap.setState(c.state);
        // Needs real pixels, since the test tells a blacked map or compass from a shown one by
        // colour.
        SharedArray<std::uint32_t> raster =
            SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(CardWidth) * CardHeight);
        SoftwarePixToolkit toolkit(raster, CardWidth, CardHeight);
        // The draw returns true in the black states too; the component is still handled and gets
        // painted black.
        ASSERT_TRUE(minimap.draw(toolkit, *component, Left, Top, {}));
        // The centre mark, white while the map shows; black otherwise.
        const std::uint32_t centre =
            raster[static_cast<std::size_t>((Top + 80) * CardWidth + Left + 85)];
        EXPECT_EQ(centre, c.map ? 0xFFFFFFFFu : 0xFF000000u);
        // The compass goes to the raster's corner, outside the map's component, so a clip set for
        // the map must not apply to it.
        toolkit.ResetClip();
        minimap.drawCompass(toolkit, *compass, 0, 0, 0);
        // The compass's north needle just above its centre.
        EXPECT_EQ(raster[static_cast<std::size_t>(20 * CardWidth + 25)] == 0xFF000000u,
                  !c.compassShown);
        // An accepted click spends the gesture, and packets pile up in the host, so both are reset
        // for each state. The pointer is 5 pixels right of the disc's centre, inside the mask.
        host.gesture = 2;
        host.pointer = {Left + 90, Top + 80};
        host.packets.types.clear();
        minimap.handleClick(*component, Left, Top, true);
        EXPECT_EQ(host.packets.types.size(), c.click ? 1u : 0u);
    }
}

TEST_F(MinimapDraw, AComponentWithoutAMaskDrawsNothingAndIsNotMarked) {
    // Sprite -1 gives the component no mask. Both draw calls go to the same toolkit, so the empty
    // list at the end covers the map and the compass together.
    const ComponentHandle plain = test::MinimapFixtureComponent(-1);
    test::RecordingPixToolkit toolkit(CardWidth, CardHeight);
    EXPECT_FALSE(minimap.draw(toolkit, *plain, Left, Top, {}));
    minimap.drawCompass(toolkit, *plain, Left, Top, 0);
    EXPECT_TRUE(toolkit.calls().empty()) << toolkit.log();
}

TEST_F(MinimapDraw, DotsLeaveOutHiddenInactiveAndIgnoredOnesAndTheLocalPlayer) {
    bareView(FineCentre(12), FineCentre(10));
    host.playerList = {1, 2, 3};
    // Player 1 stands on the viewer's own spot and must not add a player dot. Player 2 is both
    // friend and ignored, and player 3 is neither.
    host.players[1] = {true, false, 0, FineCentre(12), FineCentre(10)};
    host.players[2] = {true, false, 0, FineCentre(13), FineCentre(10)};
    host.players[3] = {true, false, 0, FineCentre(11), FineCentre(10)};
    host.friends = {2};
    host.ignored = {2};
    const auto npcType = [](bool onMinimap, bool active) {
        auto type = std::make_shared<NpcType>();
        type->m_showOnMinimap = onMinimap;
        type->m_interactable = active;
        return type;
    };
    host.npcList = {20, 21, 22, 23};
    // Each of the other three NPCs differs from NPC 20 in one flag: 21 has a type kept off the
    // minimap, 22 a type that is not interactable, and 23 is switched off in its own record.
    host.npcs[20] = {true, npcType(true, true), FineCentre(12), FineCentre(11)};
    host.npcs[21] = {true, npcType(false, true), FineCentre(12), FineCentre(12)};
    host.npcs[22] = {true, npcType(true, false), FineCentre(12), FineCentre(13)};
    host.npcs[23] = {false, npcType(true, true), FineCentre(12), FineCentre(9)};
    // Dots of different kinds use the same toolkit operation, so they are told apart by the
    // address of the sprite that was drawn.
    const Sprite* const friendDot = minimap.dotSprite(MinimapDot::Friend).get();
    const Sprite* const playerDot = minimap.dotSprite(MinimapDot::Player).get();
    const Sprite* const npcDot = minimap.dotSprite(MinimapDot::Npc).get();
    const auto drawnOf = [](const std::vector<test::ToolkitCall>& calls, const Sprite* sprite) {
        return std::count_if(calls.begin(), calls.end(),
                             [sprite](const test::ToolkitCall& c) { return c.sprite == sprite; });
    };
    auto calls = drawRecorded();
    EXPECT_EQ(drawnOf(calls, friendDot), 1);  // an ignored friend while ignored ones show
    EXPECT_EQ(drawnOf(calls, playerDot), 1);  // player 3; the local player is the centre
    EXPECT_EQ(drawnOf(calls, npcDot), 1);     // only NPC 20
    minimap.setShowIgnoredPlayers(false);
    calls = drawRecorded();
    EXPECT_EQ(drawnOf(calls, friendDot), 0);
    // Hiding player dots does not touch the local player's centre mark, which is a filled
    // rectangle and is still counted once below.
    minimap.setDotVisible(MinimapDot::Player, false);
    minimap.setDotVisible(MinimapDot::Npc, false);
    calls = drawRecorded();
    EXPECT_EQ(drawnOf(calls, playerDot), 0);
    EXPECT_EQ(drawnOf(calls, npcDot), 0);
    // A hidden local player has no centre mark.
    EXPECT_EQ(count(calls, ToolkitOp::FillRect), 1u);
    host.viewState.localHidden = true;
    EXPECT_EQ(count(drawRecorded(), ToolkitOp::FillRect), 0u);
}

TEST_F(MinimapDraw, WhileTheImageAwaitsItsRenderNoHighlightsOrIconsAreDrawn) {
    bareView(FineCentre(12), FineCentre(10));
    SceneHighlight outline;
    outline.outlineWidth = 1;
    outline.flags = SceneHighlight::OutlineTile;
    // The highlight is drawn rotated and scaled and the icon as a plain sprite, so each has an
    // operation of its own to count.
    scene.setTileHighlight(0, 12, 11, outline);
    minimap.addMapFunctionIcon(0, 13, 11, test::MinimapFixtureIds::ShownElement);
    auto calls = drawRecorded();
    EXPECT_EQ(count(calls, ToolkitOp::DrawSpriteRotatedScaled), 1u);
    EXPECT_EQ(count(calls, ToolkitOp::DrawSprite), 1u);
    // Level -1 stands for an image not rendered yet. Highlights and icons are held back with it,
    // though the scene and the icon list still contain them.
    minimap.setRenderedLevel(-1);
    calls = drawRecorded();
    EXPECT_EQ(count(calls, ToolkitOp::DrawSpriteRotatedScaled), 0u);
    EXPECT_EQ(count(calls, ToolkitOp::DrawSprite), 0u);
    // Icons need the icon scale.
    minimap.setRenderedLevel(0);
    // The level is restored first, so only the icon limit can explain the missing icon: the scale
    // of 4 is below the minimum of 5.
    minimap.setIconMinScale(5);
    EXPECT_EQ(count(drawRecorded(), ToolkitOp::DrawSprite), 0u);
}

// From scale 5 up, the border and the inside keep their own alphas. Below that a pixel that has
// any colour gets half the sum of the outline's 255 and the fill's alpha, so an outline alone
// comes to 255 / 2 = 127.
TEST_F(MinimapDraw, HighlightSpritesBlendTheirAlphasBelowScaleFive) {
    SceneHighlight both;
    both.colour = 0x1F7F;
    both.outlineWidth = 3;
    // The outline width of 3 does not thicken the border in the sprite: at scale 5, pixel (1, 1)
    // already has the inner alpha of 100.
    both.fillAlpha = 100;
    both.flags = SceneHighlight::OutlineTile | SceneHighlight::FillTile;
    SceneHighlight outline = both;
    outline.flags = SceneHighlight::OutlineTile;
    SceneHighlight fill = both;
    fill.flags = SceneHighlight::FillTile;
    struct Case {
        const char* name;
        const SceneHighlight* style;
        std::int32_t scale;
        std::uint32_t border;
        std::uint32_t inner;
    };
    const Case cases[] = {
        {"both at 2", &both, 2, 177, 177},  // (255 + 100) / 2, no inner pixels
        {"both at 4", &both, 4, 177, 177},
        {"both at 5", &both, 5, 255, 100},
        {"outline at 5", &outline, 5, 255, 0},
        {"outline at 4", &outline, 4, 127, 0},
        {"fill at 5", &fill, 5, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Sprite> sprite = Minimap::buildTileHighlightSprite(c.scale, *c.style);
        ASSERT_EQ(sprite->m_width, c.scale);
        ASSERT_EQ(sprite->m_height, c.scale);
        EXPECT_EQ(sprite->pixel(0, 0) >> 24, c.border);
        // A pixel on the right edge, halfway down, so the border is checked away from the corner
        // as well.
        EXPECT_EQ(sprite->pixel(c.scale - 1, c.scale / 2) >> 24, c.border);
        // The colour is the core palette's entry of the style's.
        EXPECT_EQ(sprite->pixel(0, 0) & 0xFFFFFF, BuildHslPalette()[c.style->colour] & 0xFFFFFF);
        // At scale 2, pixel (1, 1) is itself a corner, so there is no inside to check.
        if (c.scale > 2) {
            const std::uint32_t inner = sprite->pixel(1, 1);
            EXPECT_EQ(inner >> 24, c.inner);
            if (c.inner == 0) {
                // An inner pixel without a fill must be 0 as a whole, with no colour left under
                // its zero alpha.
                EXPECT_EQ(inner, 0u);
            }
        }
    }
}

TEST_F(MinimapDraw, HighlightSpritesAreBuiltOncePerKeyAndDroppedWithTheScale) {
    bareView(FineCentre(12), FineCentre(10));
    SceneHighlight red;
    red.colour = 0x1F7F;
    red.outlineWidth = 1;
    red.flags = SceneHighlight::OutlineTile;
    // Same colour and outline as the first style, with a fill added, which is enough to need a
    // sprite of its own.
    SceneHighlight faint = red;
    faint.fillAlpha = 40;
    faint.flags |= SceneHighlight::FillTile;
    scene.setTileHighlight(0, 12, 11, red);
    scene.setTileHighlight(0, 13, 11, red);
    scene.setTileHighlight(0, 14, 11, faint);
    (void)drawRecorded();
    // Three highlighted tiles but two sprites: the two red tiles share one.
    EXPECT_EQ(minimap.highlightSpriteCount(), 2u);
    // Highlight sprites are as many pixels wide and high as the scale, so those built for 4 are of
    // no use at 5. The cache stays empty until a later draw fills it.
    minimap.setZoom(&scene, 5, 0);
    EXPECT_EQ(minimap.highlightSpriteCount(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick::minimaptest
