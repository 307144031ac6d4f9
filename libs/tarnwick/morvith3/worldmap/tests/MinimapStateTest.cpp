// What the minimap keeps: its defaults, the four sprite sets as the loader
// counts them, the dot styles and the sprites built from them, the zoom,
// the map-function icon tables and the region change.
#include <gtest/gtest.h>

#include "MinimapTestSupport.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick::minimaptest {
namespace {

using Ids = test::MinimapFixtureIds;

TEST(MinimapDefaults, ANewMinimapHasThePartsDefaults) {
    test::FixtureMinimapHost host;
    Minimap minimap(host);
    EXPECT_EQ(minimap.scale(), 4);
    EXPECT_EQ(minimap.state(), 0);
    EXPECT_TRUE(minimap.wheelZoom());
    EXPECT_EQ(minimap.iconMinScale(), 3);
    EXPECT_TRUE(minimap.showIgnoredPlayers());
    EXPECT_EQ(minimap.renderedLevel(), -1);
    for (std::int32_t level = 0; level < 4; ++level) EXPECT_EQ(minimap.iconCount(level), 0);
    minimap.setScale(4);
    EXPECT_EQ(minimap.imageSide(), 512);
    EXPECT_EQ(minimap.image().size(), 512u * 512u);
}

TEST(MinimapSprites, TheLoaderCountsTheSetsPresentBeforeEachCall) {
    test::InstallMinimapFixture();
    test::FixtureMinimapHost host;
    Minimap minimap(host);
    minimap.setScale(4);
    const GraphicsDefaults defaults = test::MinimapFixtureDefaults();
    Archive& sprites = test::MinimapFixtureSpriteArchive();
    EXPECT_EQ(minimap.loadSprites({}, sprites, defaults), 0);
    EXPECT_EQ(minimap.loadSprites({}, sprites, defaults), 4);
    // A set the defaults do not name never arrives; without the dot base
    // set the dots stay unbuilt.
    Minimap partial(host);
    GraphicsDefaults missing = defaults;
    missing.m_spriteIds[8] = -1;
    EXPECT_EQ(partial.loadSprites({}, sprites, missing), 0);
    EXPECT_EQ(partial.loadSprites({}, sprites, missing), 3);
    partial.initDots(test::MinimapFixtureFont());
    EXPECT_EQ(partial.dotSprite(MinimapDot::Npc), nullptr);
    EXPECT_EQ(partial.getDotStyle(MinimapDot::Npc)[0], 0xFFF200);
    minimap.releaseSprites();
    EXPECT_EQ(minimap.dotSprite(MinimapDot::Npc), nullptr);
    EXPECT_EQ(minimap.hintArrow(), nullptr);
    EXPECT_EQ(minimap.loadSprites({}, sprites, defaults), 0);
}

TEST(MinimapSprites, TheHintArrowIsUntrimmedAfterTheDots) {
    test::FixtureMinimapHost host;
    Minimap minimap(host);
    test::LoadMinimapFixture(minimap);
    const Sprite& arrow = *minimap.hintArrow();
    EXPECT_EQ(arrow.m_width, arrow.m_fullWidth);
    EXPECT_EQ(arrow.m_height, arrow.m_fullHeight);
}

TEST_F(MinimapRig, DotStylesBuildTheirSpritesAndRefuseWhatTheyCannotHold) {
    // The seven defaults, visible and unlabelled.
    const std::array<std::array<std::int32_t, 3>, 7> defaults{{{0x11D614, 0x11B30E, 0},
                                                               {0x2E0BDE, 0x0A1494, 0},
                                                               {0xA710E8, 0x4F0459, 0},
                                                               {0xEBA709, 0xBA860D, 0},
                                                               {0xFFFFFF, 0xDEDEDE, 0},
                                                               {0xFF0000, 0xBD0000, 0},
                                                               {0xFFF200, 0xC9BF00, 0}}};
    for (std::int32_t kind = 0; kind < MinimapDot::Kinds; ++kind) {
        EXPECT_EQ(minimap.getDotStyle(kind), defaults[static_cast<std::size_t>(kind)]) << kind;
        EXPECT_TRUE(minimap.isDotVisible(kind));
        EXPECT_FALSE(minimap.getDotOption(kind));
    }
    const std::shared_ptr<Sprite> before = minimap.dotSprite(MinimapDot::Npc);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->m_fullWidth, 4);
    // The same style keeps the sprite; a new one pads it by the width.
    minimap.setDotStyle(MinimapDot::Npc, 0xFFF200, 0xC9BF00, 0);
    EXPECT_EQ(minimap.dotSprite(MinimapDot::Npc), before);
    minimap.setDotStyle(MinimapDot::Npc, 0x00FF00, 0x004000, 2);
    const std::shared_ptr<Sprite> after = minimap.dotSprite(MinimapDot::Npc);
    EXPECT_EQ(after->m_fullWidth, 8);
    EXPECT_EQ(minimap.getDotStyle(MinimapDot::Npc), (std::array<std::int32_t, 3>{0x00FF00, 0x004000, 2}));
    // The dot's tint: the base's white times the fill, outlined twice.
    EXPECT_EQ(after->pixel(3, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(after->pixel(2, 1) & 0xFFFFFF, 0x004000u);
    // Refused: a kind outside 0..6, a negative width, a width past the bound.
    for (const auto& [kind, width] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {7, 1}, {-1, 1}, {MinimapDot::Npc, -1}, {MinimapDot::Npc, 17}}) {
        minimap.setDotStyle(kind, 0x123456, 0x654321, width);
    }
    EXPECT_EQ(minimap.dotSprite(MinimapDot::Npc), after);
    EXPECT_EQ(minimap.getDotStyle(7), (std::array<std::int32_t, 3>{0, 0, 2}));
    EXPECT_EQ(minimap.getDotStyle(-1), (std::array<std::int32_t, 3>{0, 0, 2}));
    minimap.setDotVisible(7, true);
    minimap.setDotOption(7, true);
    EXPECT_FALSE(minimap.isDotVisible(7));
    EXPECT_FALSE(minimap.getDotOption(7));
}

TEST_F(MinimapRig, TheZoomIsHeldToTwoToEightAndRendersOnlyWhenItChanges) {
    struct Case {
        std::int32_t asked;
        std::int32_t scale;
        std::int32_t side;
    };
    for (const Case c : {Case{1, 2, 304}, Case{9, 8, 928}, Case{-5, 2, 304}, Case{6, 6, 720}}) {
        SCOPED_TRACE(c.asked);
        minimap.setZoom(&scene, c.asked, 0);
        EXPECT_EQ(minimap.scale(), c.scale);
        EXPECT_EQ(minimap.imageSide(), c.side);
        // Rendered at once: the grass at tile (5, 5) shows.
        const std::size_t pixel = static_cast<std::size_t>(
            (Minimap::Margin + 98 * c.scale) * c.side + Minimap::Margin + 5 * c.scale);
        EXPECT_EQ(minimap.image()[pixel], 0xFF3C7A2Eu);
    }
    // The same scale again renders nothing: the emptied scene does not show.
    scene.clear();
    minimap.setZoom(&scene, 6, 0);
    EXPECT_EQ(minimap.image()[static_cast<std::size_t>((Minimap::Margin + 98 * 6) * 720 +
                                                       Minimap::Margin + 5 * 6)],
              0xFF3C7A2Eu);
}

TEST_F(MinimapRig, IconTablesHoldTwoHundredALevelAndRemovalMovesTheLastIn) {
    for (std::int32_t i = 0; i < 201; ++i)
        minimap.addMapFunctionIcon(0, 1 + i % 100, 1 + i / 100, Ids::ShownElement);
    EXPECT_EQ(minimap.iconCount(0), 200);
    EXPECT_EQ(minimap.icon(0, 199).x, 100);
    EXPECT_EQ(minimap.icon(0, 199).y, 2);
    EXPECT_NE(minimap.icon(0, 0).sprite, nullptr);
    // Removing the first puts the last in its place.
    minimap.removeMapFunctionIcon(Ids::ShownElement, 0, 1, 1);
    EXPECT_EQ(minimap.iconCount(0), 199);
    EXPECT_EQ(minimap.icon(0, 0).x, 100);
    EXPECT_EQ(minimap.icon(0, 0).y, 2);
    // No match, another element, a negative id: nothing changes.
    minimap.removeMapFunctionIcon(Ids::ShownElement, 0, 1, 1);
    minimap.removeMapFunctionIcon(Ids::HiddenElement, 0, 2, 1);
    minimap.removeMapFunctionIcon(-1, 0, 2, 1);
    EXPECT_EQ(minimap.iconCount(0), 199);
    // The region change empties every table and asks for a render.
    minimap.onRegionChange();
    EXPECT_EQ(minimap.iconCount(0), 0);
    EXPECT_EQ(minimap.renderedLevel(), -1);
}

TEST_F(MinimapRig, IconsGoToTheTilesVisibleLevelAndOnlyMinimapElements) {
    // Under the bridge at (6, 11) level 1 is seen from level 0; at (20, 20)
    // the bridge flag on level 1 puts level 2's icon on level 1.
    host.setFlags(1, 20, 20, 0x02);
    minimap.addMapFunctionIcon(1, 6, 11, Ids::ShownElement);
    minimap.addMapFunctionIcon(2, 20, 20, Ids::ShownElement);
    minimap.addMapFunctionIcon(0, 7, 7, Ids::HiddenElement);
    minimap.addMapFunctionIcon(0, 7, 7, -1);
    EXPECT_EQ(minimap.iconCount(0), 1);
    EXPECT_EQ(minimap.iconCount(1), 1);
    EXPECT_EQ(minimap.iconCount(2), 0);
    // Removal asks the same visible level, so both are found again.
    minimap.removeMapFunctionIcon(Ids::ShownElement, 1, 6, 11);
    minimap.removeMapFunctionIcon(Ids::ShownElement, 2, 20, 20);
    EXPECT_EQ(minimap.iconCount(0), 0);
    EXPECT_EQ(minimap.iconCount(1), 0);
}

}  // namespace
}  // namespace mrth::tarnwick::minimaptest
