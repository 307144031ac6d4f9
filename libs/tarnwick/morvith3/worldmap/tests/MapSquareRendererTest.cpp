#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/worldmap/FloorColours.h"
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/SquareTexture.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapFixedElement.h"
#include "tarnwick/morvith3/worldmap/WorldMapIcon.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabel.h"
#include "toolkitrecorder/RecordingPixToolkit.h"
#include "worldmapinfo/WorldMapFixture.h"
#include "worldmapinfo/WorldMapRig.h"
#include "WorldMapTestSupport.h"

namespace mrth::tarnwick {
namespace {

using test::ToolkitOp;
using F = test::WorldMapFixture;

constexpr std::uint32_t Background = 0xFF000000u | F::BackgroundRgb;

std::int32_t TileKey(std::int32_t x, std::int32_t y) {
    return x << 14 | y;
}

// The cached image's pixel.
std::uint32_t PixelOf(const Sprite& image, std::int32_t x, std::int32_t y) {
    return image.pixel(x, y);
}

class MapSquareRendererTest : public testing::Test {
protected:
    MapSquareRendererTest() { m_loaded = m_rig.load(); }
    ~MapSquareRendererTest() override { writeVarp(F::SignVarp, 0); }

    // The square's image at size pixels a tile, painted by drawing the
    // whole area at that size.
    std::shared_ptr<const Sprite> Painted(std::int32_t squareX, std::int32_t squareY,
                                          std::int32_t size) {
        static_cast<void>(m_rig.drawArea(size));
        return SquareImageCache::instance().get(squareX, squareY, size);
    }

    // The overlay's colour as painted.
    static std::uint32_t OverlayColour(std::uint16_t overlay) {
        return floorColourToRgb(overlay, Background, nullptr);
    }

    SquareTexture GroundTexture(std::int32_t group) {
        std::shared_ptr<Buffer> file;
        EXPECT_EQ(m_rig.groundArchive().getFileFlat(file, group, true), CacheResult::Ready);
        return file ? loadSquareTexture(*file) : SquareTexture();
    }

    test::WorldMapRig m_rig;
    bool m_loaded = false;
};

// The features square and the zones-only square at two pixels a tile,
// against their goldens, and the cases each shows.
TEST_F(MapSquareRendererTest, TheFeaturesSquareAtTwoPixelsATile) {
    ASSERT_TRUE(m_loaded);
    const auto image = Painted(10, 20, 2);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->m_width, 128);
    worldmaptest::ExpectGolden("features-2.png", 128, 128,
                               std::vector<std::uint32_t>(image->m_pixels.data(),
                                                          image->m_pixels.data() + 128 * 128));
    const SquareTexture ground = GroundTexture(0);
    ASSERT_FALSE(ground.empty());
    const std::uint32_t water = OverlayColour(F::Water);
    const std::uint32_t wood = OverlayColour(F::Wood);
    ASSERT_NE(water, ground.getPixel(4, 60));
    {
        SCOPED_TRACE("a whole-tile overlay ignores the underlay");
        for (const auto& [x, y] : {std::pair{4, 6}, {5, 6}, {4, 7}, {5, 7}})
            EXPECT_EQ(PixelOf(*image, x, y), OverlayColour(F::Road)) << x << ", " << y;
    }
    {
        SCOPED_TRACE("a shaped overlay shows the ground texture under mask 0");
        // Tile (4, 60), shape 1 at rotation 0: the lower left of the block.
        EXPECT_EQ(PixelOf(*image, 8, 6), water);
        EXPECT_EQ(PixelOf(*image, 8, 7), water);
        EXPECT_EQ(PixelOf(*image, 9, 7), water);
        EXPECT_EQ(PixelOf(*image, 9, 6), ground.getPixel(4, 60));
    }
    {
        SCOPED_TRACE("an empty tile shows the background, under upper levels' overlays");
        EXPECT_EQ(PixelOf(*image, 6, 38), Background);  // tile (3, 44)
        EXPECT_EQ(PixelOf(*image, 10, 36), wood);       // tile (5, 45), level 1, whole
        EXPECT_EQ(PixelOf(*image, 11, 37), wood);
        EXPECT_EQ(PixelOf(*image, 16, 37), wood);        // tile (8, 45), level 1, shape 1
        EXPECT_EQ(PixelOf(*image, 17, 36), Background);  // its mask 0: the level below
    }
    {
        SCOPED_TRACE("walls: an L of a door is wall-coloured, then door-coloured");
        // Tile (14, 38): block (28..29, 50..51); the west arm, then the north.
        EXPECT_EQ(PixelOf(*image, 28, 51), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 28, 50), MapSquareRenderer::DoorColour);
        EXPECT_EQ(PixelOf(*image, 29, 50), MapSquareRenderer::DoorColour);
        // Tile (12, 38), an L of a wall; tile (10, 38) a straight door.
        EXPECT_EQ(PixelOf(*image, 24, 51), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 25, 50), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 20, 50), MapSquareRenderer::DoorColour);
        EXPECT_EQ(PixelOf(*image, 20, 51), MapSquareRenderer::DoorColour);
        // Posts: one corner pixel by rotation (tiles 16, 18, 20, 22).
        EXPECT_EQ(PixelOf(*image, 32, 50), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 37, 50), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 41, 51), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 44, 51), MapSquareRenderer::WallColour);
        EXPECT_NE(PixelOf(*image, 33, 51), MapSquareRenderer::WallColour);
        // Diagonals: rotation 0 rises to the right, 1 falls; a door's in red.
        EXPECT_EQ(PixelOf(*image, 48, 51), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 49, 50), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 52, 50), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 53, 51), MapSquareRenderer::WallColour);
        EXPECT_EQ(PixelOf(*image, 57, 50), MapSquareRenderer::DoorColour);
        // A corner piece (tile 30) draws nothing.
        EXPECT_NE(PixelOf(*image, 60, 50), MapSquareRenderer::WallColour);
    }

    const auto zones = Painted(11, 21, 2);
    ASSERT_TRUE(zones);
    worldmaptest::ExpectGolden("zones-2.png", 128, 128,
                               std::vector<std::uint32_t>(zones->m_pixels.data(),
                                                          zones->m_pixels.data() + 128 * 128));
    {
        SCOPED_TRACE("a zones-only square has background outside its zones");
        EXPECT_EQ(PixelOf(*zones, 0, 0), Background);
        EXPECT_EQ(PixelOf(*zones, 60, 60), Background);    // tile (30, 33)
        EXPECT_EQ(PixelOf(*zones, 16, 110), water);        // tile (8, 8): the island's sea
        EXPECT_NE(PixelOf(*zones, 32, 94), Background);    // tile (16, 16)
    }
}

// Map scenes are drawn two tiles square from their tile's top-left; 46
// and 52 a pixel wider and taller. An id past the set, or without a
// sprite, draws nothing.
// At one pixel a tile every wall writes the tile's pixel, except a corner
// piece, which draws nothing at any size.
TEST_F(MapSquareRendererTest, ACornerPieceDrawsNothingAtOnePixel) {
    ASSERT_TRUE(m_loaded);
    const auto image = Painted(10, 20, 1);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->m_width, 64);
    EXPECT_EQ(PixelOf(*image, 10, 25), MapSquareRenderer::DoorColour);  // tile (10, 38)
    EXPECT_EQ(PixelOf(*image, 12, 25), MapSquareRenderer::WallColour);  // tile (12, 38)
    const std::uint32_t corner = PixelOf(*image, 30, 25);               // tile (30, 38)
    EXPECT_NE(corner, MapSquareRenderer::WallColour);
    EXPECT_NE(corner, MapSquareRenderer::DoorColour);
}

TEST_F(MapSquareRendererTest, MapScenesFortySixAndFiftyTwoAreOnePixelLarger) {
    ASSERT_TRUE(m_loaded);
    // Solid 3 x 3 images in a colour of their own, 53 of them, 5 empty.
    MapSceneSprites solid(53);
    for (std::size_t id = 0; id < solid.size(); ++id) {
        if (id == 5) continue;
        auto sprite = std::make_shared<IndexedSprite>();
        sprite->m_width = sprite->m_height = sprite->m_fullWidth = sprite->m_fullHeight = 3;
        sprite->m_indices.assign(9, 1);
        auto palette = SharedArray<std::uint32_t>::Make(2);
        palette[1] = 0xFF000000u | static_cast<std::uint32_t>(0x100000 + id);
        sprite->m_palette = palette;
        solid[id] = sprite;
    }
    WorldMapAreaData area(solid, m_rig.fonts(), m_rig.geographyArchive(), m_rig.groundArchive());
    area.load(m_rig.worldMapArchive(), F::InternalName, false);
    ASSERT_TRUE(area.isLoaded());
    SoftwarePixToolkit screen(SharedArray<std::uint32_t>::Make(128 * 128), 128, 128);
    for (int frame = 0; frame < 2; ++frame) area.draw(0, 0, 64, 64, 0, 128, 128, screen);
    const auto image = SquareImageCache::instance().get(10, 20, 2);
    ASSERT_TRUE(image);
    // The extent of a colour in the image.
    const auto extent = [&image](std::uint32_t colour) {
        std::int32_t left = 1000, top = 1000, right = -1, bottom = -1;
        for (std::int32_t y = 0; y < 128; ++y) {
            for (std::int32_t x = 0; x < 128; ++x) {
                if (image->pixel(x, y) != colour) continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        return std::vector<std::int32_t>{left, top, right - left + 1, bottom - top + 1};
    };
    // Row (63 - 30) x 2 = 66; the tree's tiles 2, 22 and 26 (on level 1).
    EXPECT_EQ(extent(0xFF100000u), (std::vector<std::int32_t>{4, 66, 52, 4}));
    EXPECT_EQ(extent(0xFF100000u + 46), (std::vector<std::int32_t>{12, 66, 5, 5}));
    EXPECT_EQ(extent(0xFF100000u + 52), (std::vector<std::int32_t>{20, 66, 5, 5}));
    // Tiles 14 (scene 200) and 18 (scene 5) keep the ground.
    const SquareTexture ground = GroundTexture(0);
    EXPECT_EQ(image->pixel(28, 66), ground.getPixel(14, 30));
    EXPECT_EQ(image->pixel(36, 66), ground.getPixel(18, 30));
}

// One icon per tile: the first location with an element on the lowest
// level; a location whose element is kept off the world map gives none.
TEST_F(MapSquareRendererTest, TwoLocatedElementsOnOneTileGiveOneIcon) {
    ASSERT_TRUE(m_loaded);
    static_cast<void>(Painted(10, 20, 1));
    const auto& icons = m_rig.area().renderer(0, 0)->locationIcons();
    ASSERT_TRUE(icons.contains(TileKey(4, 20)));
    EXPECT_EQ(icons.at(TileKey(4, 20))->getElementId(), F::ShopElement);
    ASSERT_TRUE(icons.contains(TileKey(16, 20)));
    EXPECT_EQ(icons.at(TileKey(16, 20))->getElementId(), F::ShopElement);  // level 0 first
    EXPECT_FALSE(icons.contains(TileKey(40, 20)));                         // minimap only
    ASSERT_TRUE(icons.contains(TileKey(52, 20)));
    const WorldMapElement& anvil = *icons.at(TileKey(52, 20));
    EXPECT_NE(dynamic_cast<const WorldMapFixedElement*>(&anvil), nullptr);
    EXPECT_EQ(anvil.m_displayCoord, Coord(0, 640 + 52, 1280 + 20));
    EXPECT_EQ(anvil.m_worldCoord, Coord(0, 40 * 64 + 52, 50 * 64 + 20));
    EXPECT_EQ(anvil.getWidth(), 9);
    EXPECT_EQ(anvil.getHeight(), 7);
    EXPECT_EQ(icons.size(), 5u);

    // A zone's icon: the tile's place in the square from its source zone.
    const auto& zoneIcons = m_rig.area().renderer(1, 1)->locationIcons();
    ASSERT_EQ(zoneIcons.size(), 1u);
    const WorldMapElement& zoneAnvil = *zoneIcons.at(TileKey(15, 17));
    EXPECT_EQ(zoneAnvil.m_displayCoord, Coord(0, 704 + 15, 1344 + 17));
    EXPECT_EQ(zoneAnvil.m_worldCoord, Coord(0, 15 + (1 + 41 * 8) * 8, 17 + (2 + 51 * 8) * 8));
}

// A location with variants shows a WorldMapIcon that follows its variable
// when the elements are drawn with a refresh.
TEST_F(MapSquareRendererTest, AnIconFollowsItsLocationsVariantOnRefresh) {
    ASSERT_TRUE(m_loaded);
    static_cast<void>(Painted(10, 20, 4));
    WorldMapAreaData& area = m_rig.area();
    const auto& icons = area.renderer(0, 0)->locationIcons();
    ASSERT_TRUE(icons.contains(TileKey(28, 20)));
    const auto& sign = icons.at(TileKey(28, 20));
    ASSERT_NE(dynamic_cast<const WorldMapIcon*>(sign.get()), nullptr);
    EXPECT_EQ(sign->getElementId(), F::WellElement);
    ASSERT_TRUE(sign->hasLabel());
    EXPECT_EQ(sign->getLabel()->text, "Well");

    test::RecordingPixToolkit screen(768, 512);
    writeVarp(F::SignVarp, 1);
    area.drawElements(0, 0, 192, 128, 0, 768, 512, {}, {}, 0, 50, false, screen);
    EXPECT_EQ(sign->getElementId(), F::WellElement);
    area.drawElements(0, 0, 192, 128, 0, 768, 512, {}, {}, 0, 50, true, screen);
    EXPECT_EQ(sign->getElementId(), F::MillElement);
    EXPECT_EQ(sign->getLabel()->text, "Mill");
    EXPECT_EQ(sign->getWidth(), 9);

    // A variant that shows nothing: neither drawn nor hit, nor in the table.
    writeVarp(F::SignVarp, 2);
    screen.clearCalls();
    area.drawElements(0, 0, 192, 128, 0, 768, 512, {}, {}, 0, 50, true, screen);
    EXPECT_EQ(sign->getElementId(), -1);
    EXPECT_TRUE(
        area.elementsAt(0, 0, 192, 128, 0, 0, 768, 512, sign->m_screenX, sign->m_screenY).empty());
    area.clearElementTable();
    ASSERT_TRUE(area.getElementTable().contains(F::WellElement));
    EXPECT_EQ(area.getElementTable().at(F::WellElement).size(), 1u);  // the island's own
    EXPECT_FALSE(area.getElementTable().contains(F::MillElement));
}

// The composite map's elements go to the square they lie in, with their
// labels; the hidden one only when hidden elements are loaded.
TEST_F(MapSquareRendererTest, FixedElementsBelongToTheirSquares) {
    ASSERT_TRUE(m_loaded);
    const auto ids = [this](std::int32_t column, std::int32_t row) {
        std::vector<std::int32_t> out;
        for (const auto& element : m_rig.area().renderer(column, row)->fixedElements())
            out.push_back(element->getElementId());
        return out;
    };
    EXPECT_EQ(ids(1, 0), (std::vector<std::int32_t>{F::NameElement, F::ShopElement}));
    EXPECT_EQ(ids(2, 0), (std::vector<std::int32_t>{F::HarbourElement}));
    EXPECT_EQ(ids(1, 1), (std::vector<std::int32_t>{F::WellElement}));
    EXPECT_TRUE(ids(0, 1).empty());
    EXPECT_TRUE(ids(0, 0).empty());

    const MapSquareRenderer& village = *m_rig.area().renderer(1, 0);
    const WorldMapElement& name = *village.fixedElements()[0];
    EXPECT_EQ(name.m_displayCoord, Coord(0, 704 + 31, 1280 + 56));
    EXPECT_EQ(name.m_worldCoord, name.m_displayCoord);
    EXPECT_EQ(name.getWidth(), 0);  // no sprite
    ASSERT_TRUE(name.hasLabel());
    const Font& large = *m_rig.fonts().at(2);
    EXPECT_EQ(name.getLabel()->width, large.stringWidth("Fixture Land"));
    EXPECT_EQ(name.getLabel()->height, large.base() / 2);
    const WorldMapLabel& shop = *village.fixedElements()[1]->getLabel();
    const Font& medium = *m_rig.fonts().at(1);
    EXPECT_EQ(shop.lines, (std::vector<std::string>{"General<br>", "Store"}));
    EXPECT_EQ(shop.width, std::max(medium.stringWidth("General"), medium.stringWidth("Store")));
    EXPECT_EQ(shop.height, medium.base() * 2 / 2);
    EXPECT_EQ(shop.size->getId(), 1);

    ASSERT_TRUE(m_rig.load(true));
    EXPECT_EQ(ids(0, 1), (std::vector<std::int32_t>{F::HiddenElement}));
}

// Under the pointer: location icons first, then fixed elements.
TEST_F(MapSquareRendererTest, HitsListIconsBeforeFixedElements) {
    ASSERT_TRUE(m_loaded);
    static_cast<void>(Painted(11, 20, 4));
    const MapSquareRenderer& village = *m_rig.area().renderer(1, 0);
    const auto& anvil = village.locationIcons().at(TileKey(24, 24));
    const auto& shop = village.fixedElements()[1];
    ASSERT_EQ(shop->getElementId(), F::ShopElement);
    // The shop's anchor lies on the anvil's sprite too.
    ASSERT_TRUE(anvil->hitTest(shop->m_screenX, shop->m_screenY));
    MapSquareRenderer::Elements hits;
    village.getHits(256, 256, 256, shop->m_screenX, shop->m_screenY, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], anvil);
    EXPECT_EQ(hits[1], shop);
    // Nothing outside the square's rectangle.
    hits.clear();
    village.getHits(256, 256, 256, 255, shop->m_screenY, hits);
    village.getHits(256, 256, 256, shop->m_screenX, 512, hits);
    EXPECT_TRUE(hits.empty());
}

// A flashing element shows its highlight at its last place even while
// hidden: its sprite centred there, with the circles in the first half of
// the period only.
TEST_F(MapSquareRendererTest, AHiddenFlashingElementStillFlashes) {
    ASSERT_TRUE(m_loaded);
    static_cast<void>(Painted(12, 20, 4));
    WorldMapAreaData& area = m_rig.area();
    const WorldMapElement& harbour = *area.renderer(2, 0)->fixedElements()[0];
    const struct {
        std::int32_t phase;
        bool highlight;
        bool circles;
    } cases[] = {{1, true, true}, {26, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        test::RecordingPixToolkit screen(768, 512);
        area.drawElements(0, 0, 192, 128, 0, 768, 512, {F::HarbourElement}, {F::HarbourElement},
                          c.phase, 50, false, screen);
        const std::int32_t x = harbour.m_screenX;
        const std::int32_t y = harbour.m_screenY;
        std::size_t atHarbour = 0;
        for (const test::ToolkitCall& call : screen.callsOf(ToolkitOp::DrawSprite)) {
            if (call.values == std::vector<std::int32_t>{x - 4, y - 4}) ++atHarbour;
        }
        EXPECT_EQ(atHarbour, c.highlight ? 1u : 0u);  // never by drawIcons: hidden
        const auto rings = screen.callsOf(ToolkitOp::FillCircleAlpha);
        const auto dots = screen.callsOf(ToolkitOp::FillCircle);
        ASSERT_EQ(rings.size(), c.circles ? 1u : 0u);
        ASSERT_EQ(dots.size(), c.circles ? 1u : 0u);
        if (c.circles) {
            EXPECT_EQ(rings[0].values, (std::vector<std::int32_t>{x, y, 15}));
            EXPECT_EQ(rings[0].alphas, (std::vector<std::int32_t>{128}));
            EXPECT_EQ(dots[0].values, (std::vector<std::int32_t>{x, y, 7}));
            EXPECT_EQ(screen.pixel(x, y), 0xFFFFFFFFu);
        }
    }
}

// Small labels show from 4 pixels a tile, medium from 2, large always.
TEST_F(MapSquareRendererTest, LabelsShowFromTheirSizesZoom) {
    ASSERT_TRUE(m_loaded);
    static_cast<void>(Painted(11, 20, 1));
    const MapSquareRenderer& village = *m_rig.area().renderer(1, 0);
    const auto count = [&village](std::int32_t pixelsPerTile, std::uint32_t colour) {
        const std::int32_t side = 64 * pixelsPerTile;
        SoftwarePixToolkit screen(SharedArray<std::uint32_t>::Make(
                                      static_cast<std::size_t>(side) * side),
                                  side, side);
        village.drawIcons(0, 0, side, {}, screen);
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < side * side; ++i) n += screen.Raster()[i] == colour ? 1 : 0;
        return n;
    };
    const std::uint32_t small = 0xFF80E0FFu;   // "Well"
    const std::uint32_t medium = 0xFFFFFF80u;  // "General Store"
    const std::uint32_t large = 0xFFFFFFFFu;   // "Fixture Land"
    EXPECT_EQ(count(3, small), 0);
    EXPECT_GT(count(4, small), 0);
    EXPECT_EQ(count(1, medium), 0);
    EXPECT_GT(count(2, medium), 0);
    EXPECT_GT(count(1, large), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
