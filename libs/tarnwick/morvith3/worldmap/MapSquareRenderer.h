#pragma once
// One display square (64 x 64 tiles) of a world-map area: the composite
// entry or the zone entries that fill it, its painted image at a number of
// pixels per tile (kept in the SquareImageCache, not here), and its map
// elements: the composite map's own (fixed elements, made once) and the
// icons of the locations in its tiles (rebuilt each time the image is
// painted). The area data owns one per cell of its grid.
//
// Tile (x, y) of the square is the s x s block at (x * s, (63 - y) * s) of
// an image of s pixels per tile: y grows upwards. Painting: floors (the
// ground texture under shaped overlays), the overlays of the upper levels,
// then per tile its walls and its map scenes (MapSquareRenderer_Paint.cpp).
// Elements are placed each time they are drawn and hit-tested where they
// were drawn last.
//
// Logic thread only. The renderer is the label source of its location
// icons, so it stays where it was made (not copied or moved) and outlives
// every refresh of them.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/WorldMapAssets.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabelSource.h"

namespace mrth::tarnwick {

class Archive;
class LocType;
class MapZoneData;
class OverlayShapeMasks;
class PixToolkit;
class Sprite;
class SquareTexture;
class TextureColourSource;
class WorldMapElement;
class WorldMapFixedElement;

class MapSquareRenderer final : public WorldMapLabelSource {
public:
    static constexpr std::int32_t SquareSide = 64;
    // Walls of interactive locations (doors), and the others.
    static constexpr std::uint32_t DoorColour = 0xFFCC0000u;
    static constexpr std::uint32_t WallColour = 0xFFCCCCCCu;
    // Map scenes drawn one pixel wider and taller than two tiles.
    static constexpr std::int32_t WideMapScenes[] = {46, 52};
    // Labels are split only at explicit line breaks.
    static constexpr std::int32_t LabelWrapWidth = 1000000;

    using Elements = std::vector<std::shared_ptr<WorldMapElement>>;

    // backgroundRgb is the area's background colour (drawn opaque); fonts
    // (may be null: no labels) is the area's and outlives the renderer.
    MapSquareRenderer(std::int32_t squareX, std::int32_t squareY, std::uint32_t backgroundRgb,
                      const WorldMapFonts* fonts);
    ~MapSquareRenderer();
    MapSquareRenderer(const MapSquareRenderer&) = delete;
    MapSquareRenderer& operator=(const MapSquareRenderer&) = delete;

    // The whole-square entry; the location icons go, and the elements of
    // the list that lie in this square and show on the world map become
    // its fixed elements.
    void setSquareData(std::shared_ptr<MapSquareData> entry,
                       std::span<const std::shared_ptr<WorldMapFixedElement>> elements);
    // The zone entries of the list whose target is this square (list
    // order) are appended; then the fixed elements as above.
    void setZones(std::span<const std::shared_ptr<MapZoneData>> zones,
                  std::span<const std::shared_ptr<WorldMapFixedElement>> elements);

    // Paints and caches the image of size pixels per tile unless the cache
    // has it: once the tile files and the ground texture are there (else a
    // later call tries again), into the world map's off-screen renderer.
    // The tile arrays are freed after painting. textures may be null.
    void prepare(std::int32_t size, const OverlayShapeMasks& masks,
                 const MapSceneSprites& mapScenes, Archive& geography, Archive& ground,
                 TextureColourSource* textures);
    // The image of size pixels a tile (1..8) painted from the entry's or
    // zones' decoded tiles (prepare's painting step), null for another
    // size; texture gives the underlays (empty: the background).
    [[nodiscard]] std::shared_ptr<const Sprite> paintImage(std::int32_t size,
                                                           const OverlayShapeMasks& masks,
                                                           const MapSceneSprites& mapScenes,
                                                           const SquareTexture& texture,
                                                           TextureColourSource* textures) const;
    // The cached image of the last prepared size, S x S at (x, y): copied
    // when S is its side, else scaled. Nothing without an image.
    void drawImage(std::int32_t x, std::int32_t y, std::int32_t side, PixToolkit& toolkit) const;

    // Places every element with an id (icons by their tile's west edge and
    // vertical centre, fixed elements by their tile's top-left corner) for
    // the square drawn S x S at (x, y), and draws those not hidden with
    // their labels.
    void drawIcons(std::int32_t x, std::int32_t y, std::int32_t side, const MapElementIdSet& hidden,
                   PixToolkit& toolkit) const;
    // The flash highlight of every flashing element, hidden ones too, at
    // its last place; the circles only in the first half of the period.
    void drawFlashes(const MapElementIdSet& flashing, std::int32_t phase, std::int32_t period,
                     PixToolkit& toolkit) const;
    // The elements under the pointer (icons, then fixed elements) when it
    // is inside the square drawn S x S at (x, y); appended to out.
    void getHits(std::int32_t x, std::int32_t y, std::int32_t side, std::int32_t pointerX,
                 std::int32_t pointerY, Elements& out) const;
    // Fixed elements, then location icons.
    [[nodiscard]] Elements getAllElements() const;
    void refreshIcons();

    std::shared_ptr<const WorldMapLabel> makeLabel(const MapElementType& type) const override;

    std::int32_t squareX() const { return m_squareX; }
    std::int32_t squareY() const { return m_squareY; }
    std::uint32_t backgroundColour() const { return m_backgroundColour; }
    std::int32_t pixelsPerTile() const { return m_pixelsPerTile; }
    const std::shared_ptr<MapSquareData>& squareData() const { return m_squareData; }
    const std::vector<std::shared_ptr<MapZoneData>>& zones() const { return m_zones; }
    const std::vector<std::shared_ptr<WorldMapFixedElement>>& fixedElements() const {
        return m_fixedElements;
    }
    // By packed local tile (x << 14 | y).
    const std::map<std::int32_t, std::shared_ptr<WorldMapElement>>& locationIcons() const {
        return m_locationIcons;
    }

private:
    struct Paint;

    void makeFixedElements(std::span<const std::shared_ptr<WorldMapFixedElement>> elements);
    // Decodes the tile files and rebuilds the location icons; false while
    // a file is missing or when one is refused.
    bool loadTilesAndIcons(Archive& geography);
    void addLocationIcons(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height,
                          const MapSquareData& entry);
    void addLocationIcon(const LocType& type, std::int32_t level, std::int32_t x, std::int32_t y,
                         const MapSquareData& entry);
    void releaseTiles();

    // paintImage's painting at any size, tile by tile: every cell of the
    // masks made, the definitions' values kept once asked.
    void paintEachTile(std::uint32_t* pixels, std::int32_t size, const OverlayShapeMasks& masks,
                       const MapSceneSprites& mapScenes, const SquareTexture& texture,
                       TextureColourSource* textures, PixToolkit& toolkit) const;
    void paintSquare(const Paint& paint) const;
    void paintZones(const Paint& paint) const;
    // The side x side tiles from tile (x0, y0): floors, then the upper
    // levels' overlays, then per tile its walls and map scenes.
    void paintFloor(const Paint& paint, const MapSquareData& entry, std::int32_t x0,
                    std::int32_t y0, std::int32_t side) const;
    void paintUpperOverlays(const Paint& paint, const MapSquareData& entry, std::int32_t x0,
                            std::int32_t y0, std::int32_t side) const;
    void drawLocations(const Paint& paint, const MapSquareData& entry, std::int32_t x0,
                       std::int32_t y0, std::int32_t side) const;
    // The walls and map scenes of a square at one pixel a tile, from its
    // plan, into the image the toolkit is bound to.
    void drawLocationsAtOnePixel(PixToolkit& toolkit, std::uint32_t* pixels,
                                 const MapSceneSprites& mapScenes,
                                 const MapSquareData::OnePixelPlan& plan) const;
    // True when the tile also holds locations of a map-scene shape.
    bool drawWalls(const Paint& paint, const MapSquareData& entry, std::int32_t x,
                   std::int32_t y) const;
    void drawMapScenes(const Paint& paint, const MapSquareData& entry, std::int32_t x,
                       std::int32_t y) const;

    std::int32_t m_squareX;
    std::int32_t m_squareY;
    std::shared_ptr<MapSquareData> m_squareData;
    std::vector<std::shared_ptr<MapZoneData>> m_zones;
    std::uint32_t m_backgroundColour;  // ARGB, opaque
    std::int32_t m_pixelsPerTile = 0;
    std::vector<std::shared_ptr<WorldMapFixedElement>> m_fixedElements;
    std::map<std::int32_t, std::shared_ptr<WorldMapElement>> m_locationIcons;
    const WorldMapFonts* m_fonts;
};

}  // namespace mrth::tarnwick
