/*
 * Checks the conversion of floor colours to hue, saturation and lightness, and the two tables that
 * are filled from config records. The conversion is tested alone against fixed rows. The table
 * tests then build a small archive in memory, load both tables from it and read records back by
 * id. The tables are global, so their records outlive the archive they came from, and the fixture
 * clears them when a test ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecords.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/FloorColour.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;

// The hue multiplier in these rows is the widest difference between two channels, raised to at
// least 1. The underlay hue is scaled by that multiplier, the overlay hue by 256. For 0x808000 the
// hue is a sixth of the circle, so 256 / 6 gives 42 and 128 / 6 gives 21, both truncated.
TEST(FloorColour, ConvertsAsTheOverlayAndUnderlayRulesSay) {
    struct Case {
        std::int32_t rgb;
        OverlayHsl overlay;
        UnderlayHsl underlay;
    };
    // Greys have hue and saturation 0 but multiplier 1. Hues truncate toward zero and may be
    // negative: 0xFF00FF lies a sixth before red, and -256 / 6 gives -42.
    const Case cases[] = {
        {0xFF0000, {0, 255, 127}, {0, 255, 127, 255}},
        {0x00FF00, {85, 255, 127}, {85, 255, 127, 255}},
        {0x0000FF, {170, 255, 127}, {170, 255, 127, 255}},
        {0xFF00FF, {-42, 255, 127}, {-42, 255, 127, 255}},
        {0x808000, {42, 255, 64}, {21, 255, 64, 128}},
        {0x808080, {0, 0, 128}, {0, 0, 128, 1}},
        {0x000000, {0, 0, 0}, {0, 0, 0, 1}},
        {0xFFFFFF, {0, 0, 255}, {0, 0, 255, 1}},
        {0x0000FE, {170, 255, 127}, {169, 255, 127, 254}},
        {0xFF8080, {0, 252, 191}, {0, 252, 191, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rgb);
        const OverlayHsl overlay = overlayHslOf(c.rgb);
        EXPECT_EQ(overlay.hue, c.overlay.hue);
        EXPECT_EQ(overlay.saturation, c.overlay.saturation);
        EXPECT_EQ(overlay.lightness, c.overlay.lightness);
        const UnderlayHsl underlay = underlayHslOf(c.rgb);
        EXPECT_EQ(underlay.hue, c.underlay.hue);
        EXPECT_EQ(underlay.saturation, c.underlay.saturation);
        EXPECT_EQ(underlay.lightness, c.underlay.lightness);
        EXPECT_EQ(underlay.hueMultiplier, c.underlay.hueMultiplier);
    }
}

class FloorTableTest : public testing::Test {
protected:
    // Also runs after a failed ASSERT, so no record reaches a later test through the global
    // tables.
    ~FloorTableTest() override {
        floorOverlayTable().clear();
        floorUnderlayTable().clear();
    }
};

TEST_F(FloorTableTest, EveryIdBelowTheFileTableHasARecord) {
    // Overlay files 0 and 2 (1 missing); underlay 0, and 1 without its 0.
    test::InMemoryConfigArchive config(
        {{ConfigGroups::FloorUnderlay, 0, test::EncodeFloorUnderlay({0x808000})},
         {ConfigGroups::FloorUnderlay, 1, {1, 0xFF, 0x00, 0x00}},
         {ConfigGroups::FloorOverlay, 0,
          test::EncodeFloorOverlay({std::nullopt, 9, false, 0x0000FF})},
         {ConfigGroups::FloorOverlay, 2, {1, 0x80, 0x80, 0x80, 2}}});
    loadFloorOverlayTypes(config.archive());
    loadFloorUnderlayTypes(config.archive());

    // The highest file id sets the size: files 0 and 2 make three slots, and slot 1 is filled
    // although it has no file.
    EXPECT_EQ(floorOverlayTable().size(), 3u);
    EXPECT_EQ(getFloorOverlayType(3), nullptr);
    EXPECT_EQ(getFloorOverlayType(-1), nullptr);
    // Opcode 7 only: the primary colour 0 converts to 0, 0, 0.
    const FloorOverlayType* secondary = getFloorOverlayType(0);
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(secondary->m_rgb, 0);
    EXPECT_EQ(secondary->m_texture, 9);
    EXPECT_FALSE(secondary->m_hideUnderlay);
    EXPECT_EQ(secondary->m_hue, 0);
    EXPECT_EQ(secondary->m_saturation, 0);
    EXPECT_EQ(secondary->m_lightness, 0);
    EXPECT_EQ(secondary->m_secondaryRgb, 0x0000FF);
    EXPECT_EQ(secondary->m_secondaryHue, 170);
    EXPECT_EQ(secondary->m_secondarySaturation, 255);
    EXPECT_EQ(secondary->m_secondaryLightness, 127);
    // A missing file: colour 0, no texture, no secondary colour.
    const FloorOverlayType* missing = getFloorOverlayType(1);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->m_texture, -1);
    EXPECT_EQ(missing->m_secondaryRgb, -1);
    EXPECT_TRUE(missing->m_hideUnderlay);
    EXPECT_EQ(missing->m_secondaryHue, 0);
    // Cut inside opcode 2: the colour before it stays, the texture does not change.
    const FloorOverlayType* cut = getFloorOverlayType(2);
    EXPECT_EQ(cut->m_rgb, 0x808080);
    // The conversion still runs on a cut record: grey 0x808080 gives lightness 128.
    EXPECT_EQ(cut->m_lightness, 128);
    EXPECT_EQ(cut->m_texture, -1);

    EXPECT_EQ(floorUnderlayTable().size(), 2u);
    EXPECT_EQ(getFloorUnderlayType(0)->m_hue, 21);
    EXPECT_EQ(getFloorUnderlayType(0)->m_hueMultiplier, 128);
    // Without its closing 0 the record stops at the end of its bytes.
    EXPECT_EQ(getFloorUnderlayType(1)->m_rgb, 0xFF0000);
    // The multiplier of pure red, so this record was converted too; an unset colour would give 1.
    EXPECT_EQ(getFloorUnderlayType(1)->m_hueMultiplier, 255);
    EXPECT_EQ(getFloorUnderlayType(2), nullptr);
}

// The first load leaves gaps and the second has fewer files, so a load that merged into the old
// tables would fail the later size checks.
TEST_F(FloorTableTest, AMissingUnderlayFileHasMultiplierOneAndALoadReplacesEverything) {
    test::InMemoryConfigArchive first(
        {{ConfigGroups::FloorUnderlay, 2, test::EncodeFloorUnderlay({0xFF0000})},
         {ConfigGroups::FloorOverlay, 0,
          test::EncodeFloorOverlay({0xFF0000, std::nullopt, true, std::nullopt})}});
    loadFloorUnderlayTypes(first.archive());
    loadFloorOverlayTypes(first.archive());
    ASSERT_EQ(floorUnderlayTable().size(), 3u);
    // Read only before the second load, which rebuilds the records.
    const FloorUnderlayType* missing = getFloorUnderlayType(0);
    EXPECT_EQ(missing->m_rgb, 0);
    EXPECT_EQ(missing->m_hueMultiplier, 1);
    EXPECT_EQ(missing->m_lightness, 0);
    EXPECT_EQ(getFloorUnderlayType(2)->m_saturation, 255);

    // A second archive: every record is rebuilt; without group 4 the
    // overlays are empty.
    test::InMemoryConfigArchive second(
        {{ConfigGroups::FloorUnderlay, 0, test::EncodeFloorUnderlay({0x808080})}});
    loadFloorUnderlayTypes(second.archive());
    loadFloorOverlayTypes(second.archive());
    ASSERT_EQ(floorUnderlayTable().size(), 1u);
    EXPECT_EQ(getFloorUnderlayType(0)->m_lightness, 128);
    // Id 2 had a record after the first load and now lies past the end of the table.
    EXPECT_EQ(getFloorUnderlayType(2), nullptr);
    EXPECT_EQ(floorOverlayTable().size(), 0u);
    EXPECT_EQ(getFloorOverlayType(0), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
