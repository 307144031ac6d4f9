/*
 * Checks how a floor overlay becomes a world map colour. Its RGB is packed into one HSL value, or
 * a texture's average is taken as already packed; the result is darkened and then indexes the
 * rasteriser's palette. The plain tests fix packing and darkening by number, and the fixture test
 * uses both to work out the colours expected of whole overlays. The palette and the overlay table
 * are shared state, so the fixture sets them up first and clears the table afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecords.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/FloorColour.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureColourSource.h"
#include "tarnwick/morvith3/worldmap/FloorColours.h"
#include "tarnwick/morvith3/worldmap/PackHsl.h"

namespace mrth::tarnwick {
namespace {

TEST(WorldMapFloorColours, PackHslHalvesTheSaturationOfBrightColoursInSteps) {
    const struct {
        std::int32_t lightness;
        std::int32_t saturationPart;  // saturation 255 after the halvings, / 32
    } cases[] = {
        {179, 7}, {180, 3}, {192, 3}, {193, 1}, {217, 1}, {218, 0}, {243, 0}, {244, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lightness);
        // With hue 0 only two fields remain. At lightness 193, saturation 255 is halved twice to
        // 63, and 63 / 32 = 1, so the result is 128 + 96 = 224.
        EXPECT_EQ(packHsl(0, 255, c.lightness), c.saturationPart * 128 + c.lightness / 2);
    }
    // Four halvings at 244: 128 becomes 8, not the 16 of three.
    EXPECT_EQ(packHsl(40, 128 * 8, 244), (10 * 8 + 64 / 32) * 128 + 122);
    // Starting from 1024 keeps the last step visible: from 255, three halvings give 31 and four
    // give 15, and both become 0 when divided by 32.
    EXPECT_EQ(packHsl(40, 128 * 8, 243), (10 * 8 + 128 / 32) * 128 + 121);
    // The hue loses its two low bits: 255 / 4 = 63.
    EXPECT_EQ(packHsl(255, 0, 0), 63 * 8 * 128);
}

TEST(WorldMapFloorColours, DarkenHslScalesTheLightnessToThreeQuartersAtLeastTwo) {
    // Three quarters of 3 is 2.25, cut to 2; smaller values would fall below 2 and are raised to
    // it.
    for (const std::int32_t lightness : {0, 1, 2, 3})
        EXPECT_EQ(darkenHsl(0x1380 | lightness), 0x1382);
    EXPECT_EQ(darkenHsl(0x1380 | 4), 0x1383);
    EXPECT_EQ(darkenHsl(0xFF80 | 127), 0xFF80 | 95);
    EXPECT_EQ(darkenHsl(-1), 0xFF80 | 95);  // any value lands in the palette
}

class TexturesOfAverage final : public TextureColourSource {
public:
    std::int32_t getAverageColour(std::int32_t texture) override {
        asked = texture;
        // A packed value of lightness 100, since the 64 in the low bits of 0x2A40 is already part
        // of 100; darkening makes it 75.
        return 0x2A40 | 100;
    }
    // Stays -1 until a texture is asked for, so a test can tell that the source was not consulted.
    std::int32_t asked = -1;
};

// Overlays 0: primary only; 1: no colour of its own; 2: a secondary
// colour over a primary; 3: a texture; 4: no colour and a texture.
class WorldMapFloorColourTest : public testing::Test {
protected:
    static std::vector<test::ConfigFile> Files() {
        const test::FloorOverlayRecord records[] = {
            {0x3080C0, std::nullopt, true, std::nullopt},
            {FloorOverlayType::NoColour, std::nullopt, true, std::nullopt},
            {0x3080C0, std::nullopt, true, 0xC02040},
            {0x3080C0, 9, true, std::nullopt},
            {FloorOverlayType::NoColour, 9, true, std::nullopt},
        };
        std::vector<test::ConfigFile> files;
        // The id doubles as the index into records; 5 and -1 must stay undefined for the fallback
        // checks.
        for (std::int32_t id = 0; id < 5; ++id)
            files.push_back(
                {ConfigGroups::FloorOverlay, id, test::EncodeFloorOverlay(records[id])});
        return files;
    }

    WorldMapFloorColourTest() {
        Rasteriser3D::setBrightness(0.8);
        loadFloorOverlayTypes(m_config.archive());
    }
    ~WorldMapFloorColourTest() override { floorOverlayTable().clear(); }

    static std::uint32_t Shown(std::int32_t hsl) {
        return Rasteriser3D::getHslPalette()[darkenHsl(hsl)] | 0xFF000000u;
    }
    static std::int32_t Packed(std::int32_t rgb) {
        const OverlayHsl hsl = overlayHslOf(rgb);
        return packHsl(hsl.hue, hsl.saturation, hsl.lightness);
    }

    test::InMemoryConfigArchive m_config{Files()};
    TexturesOfAverage m_textures;
};

TEST_F(WorldMapFloorColourTest, SecondaryThenTextureThenPrimaryElseTheFallback) {
    constexpr std::uint32_t Fallback = 0xFF0A0B0C;
    EXPECT_EQ(floorColourToRgb(0, Fallback, &m_textures), Shown(Packed(0x3080C0)));
    EXPECT_EQ(floorColourToRgb(1, Fallback, &m_textures), Fallback);
    EXPECT_EQ(floorColourToRgb(2, Fallback, &m_textures), Shown(Packed(0xC02040)));
    EXPECT_EQ(m_textures.asked, -1);
    EXPECT_EQ(floorColourToRgb(3, Fallback, &m_textures), Shown(0x2A40 | 100));
    EXPECT_EQ(m_textures.asked, 9);
    // A texture counts as a colour of its own, even over none.
    EXPECT_EQ(floorColourToRgb(4, Fallback, &m_textures), Shown(0x2A40 | 100));
    // Without a source the texture's colour counts as 0, which darkens to palette entry 2; the
    // fallback is not used.
    EXPECT_EQ(floorColourToRgb(4, Fallback, nullptr), Shown(0));
    // No definition.
    EXPECT_EQ(floorColourToRgb(5, Fallback, &m_textures), Fallback);
    EXPECT_EQ(floorColourToRgb(-1, Fallback, &m_textures), Fallback);
    // With an all-black palette the comparisons above could not tell one colour from another.
    EXPECT_NE(Shown(Packed(0x3080C0)) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
