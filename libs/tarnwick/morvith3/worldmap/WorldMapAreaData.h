#pragma once
// A world-map area as the world map draws it: its composite record, a grid
// with one MapSquareRenderer per display square of its bounds, the
// composite texture of the overview, the table of its map elements and
// the shape masks of each pixel size. Made empty whenever the view's area
// changes, loaded once on the first draw (WorldMapAreaData.cpp); decoding
// the area's records into its composite is WorldMapAreaData_Unpack.cpp.
//
// View tiles are display tiles less the grid's corner (minimum square x
// and y times 64); grid cell (column c, row r) is display square
// (minimum square x + c, minimum square y + r).
//
// "compositemap" file (big-endian): square-entry count (2) and the
// entries, zone-entry count (2) and the entries (MapSquareData.h,
// MapZoneData.h), element count (2) and per element its id (smart, 0x7FFF
// is -1), display position (4, packed coordinate) and flag (1, 1 = hidden).
//
// Logic thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/worldmap/WorldMapAssets.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Archive;
class Buffer;
class MapSquareRenderer;
class OverlayShapeMasks;
class PixToolkit;
class Sprite;
class TextureColourSource;
class WorldMapComposite;
class WorldMapElement;

// Pixels per tile for a pixel width over a tile width: 1 to 8, snapped to
// a whole number within 0.05 (single precision). Widths that give no
// number (0 over 0) count as 1.
[[nodiscard]] float clampWorldMapZoom(std::int32_t pixelWidth, std::int32_t tileWidth);

// The grid cells a view covers.
struct WorldMapSquareRange {
    std::int32_t firstColumn = 0;
    std::int32_t firstRow = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;

    constexpr bool operator==(const WorldMapSquareRange&) const = default;
};

class WorldMapAreaData {
public:
    // A larger grid is refused as malformed: display squares are 16-bit,
    // so a hostile area could otherwise ask for billions of renderers.
    static constexpr std::int32_t MaxGridSide = 256;

    using Elements = std::vector<std::shared_ptr<WorldMapElement>>;
    using ElementTable = std::map<std::int32_t, Elements>;

    // Empty, not loaded, not tried. The archives (and textures, which may
    // be null: textured overlays then have no average colour) outlive it.
    WorldMapAreaData(MapSceneSprites mapScenes, WorldMapFonts fonts, Archive& geography,
                     Archive& ground, TextureColourSource* textures = nullptr);
    ~WorldMapAreaData();
    WorldMapAreaData(const WorldMapAreaData&) = delete;
    WorldMapAreaData& operator=(const WorldMapAreaData&) = delete;

    // Once (a later call does nothing, loaded or not): the area's details
    // and composite map from the world-map archive, decoded; the grid of
    // renderers (square entries, the last of several for one cell kept,
    // then zones for the cells left); the composite texture; then the
    // archive lets go of every group's unpacked files. A refused area
    // stays empty and logs why.
    void load(Archive& worldMap, std::string_view name, bool includeHidden);

    // Prepares and draws the squares of the view tiles (left, bottom) to
    // (right, top) into the screen columns screenLeft to screenRight, the
    // map's bottom edge at screenBottom (the row below it).
    void draw(std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t top,
              std::int32_t screenLeft, std::int32_t screenRight, std::int32_t screenBottom,
              PixToolkit& toolkit);
    // The same squares' elements (refreshed first when refresh is set),
    // then the flash highlights while the phase is above 0.
    void drawElements(std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t top,
                      std::int32_t screenLeft, std::int32_t screenRight, std::int32_t screenBottom,
                      const MapElementIdSet& hidden, const MapElementIdSet& flashing,
                      std::int32_t flashPhase, std::int32_t flashPeriod, bool refresh,
                      PixToolkit& toolkit);
    // The composite texture scaled into the rectangle, with a dot on every
    // instance of a flashing element in the first half of the period.
    void drawOverview(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      const MapElementIdSet& flashing, std::int32_t flashPhase,
                      std::int32_t flashPeriod, PixToolkit& toolkit);
    // The elements under the pointer for the view drawn into the rectangle
    // (where each was drawn last), square by square in range order.
    [[nodiscard]] Elements elementsAt(std::int32_t left, std::int32_t bottom, std::int32_t right,
                                      std::int32_t top, std::int32_t x, std::int32_t y,
                                      std::int32_t width, std::int32_t height,
                                      std::int32_t pointerX, std::int32_t pointerY) const;

    // By element id, every square's fixed elements then location icons,
    // column by column; built when empty.
    const ElementTable& getElementTable();
    void clearElementTable() { m_elementTable.clear(); }

    // Truncating division, clipped to the grid.
    [[nodiscard]] WorldMapSquareRange getSquareRange(std::int32_t left, std::int32_t bottom,
                                                     std::int32_t right,
                                                     std::int32_t top) const;

    bool isLoaded() const { return m_loaded; }
    bool loadTried() const { return m_loadTried; }
    // Null before a load that decoded.
    const WorldMapComposite* composite() const { return m_composite.get(); }
    const std::shared_ptr<const Sprite>& compositeTexture() const { return m_compositeTexture; }
    std::int32_t drawPixelsPerTile() const { return m_drawPixelsPerTile; }
    float drawZoom() const { return m_drawZoom; }
    std::int32_t firstTileX() const { return m_firstTileX; }
    std::int32_t firstTileY() const { return m_firstTileY; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    const Coord& origin() const { return m_origin; }
    std::int32_t gridColumns() const { return m_columns; }
    std::int32_t gridRows() const { return m_rows; }
    // Null outside the grid.
    const MapSquareRenderer* renderer(std::int32_t column, std::int32_t row) const;
    MapSquareRenderer* renderer(std::int32_t column, std::int32_t row);

    // The details record into the composite (its status failing stops
    // here), then the composite map: each entry decoded with a status of
    // its own and kept only when that holds no error (entries of a wrong
    // type, or cut short, are dropped), then the elements. A composite map
    // whose counts or elements are cut short fails the status.
    static void unpackCompositeMap(WorldMapComposite& composite, Buffer& details,
                                   Buffer& compositeMap, std::int32_t areaId, bool includeHidden,
                                   ErrorStatus& status);
    // Replaces the element list; hidden elements (flag 1) only with
    // includeHidden. False when the list is cut short (the elements read
    // whole are kept).
    [[nodiscard]] static bool unpackElements(WorldMapComposite& composite, Buffer& buffer,
                                             bool includeHidden);

private:
    // Where a square of the grid lands on the screen, and its side.
    struct SquarePlacement {
        std::int32_t side = 0;
        std::int64_t leftTile = 0;
        std::int64_t bottomTile = 0;
        std::int32_t screenLeft = 0;
        std::int32_t screenBottom = 0;

        std::int32_t x(std::int32_t squareX) const;
        std::int32_t y(std::int32_t squareY) const;
    };

    void buildGrid();
    SquarePlacement placementOf(std::int32_t left, std::int32_t bottom, std::int32_t right,
                                std::int32_t screenLeft, std::int32_t screenRight,
                                std::int32_t screenBottom) const;
    OverlayShapeMasks& masksOf(std::int32_t size);
    // Calls visit(renderer) for each cell of the range, columns outer.
    template <class Visit>
    void forEachInRange(const WorldMapSquareRange& range, const Visit& visit) const;

    std::int32_t m_drawPixelsPerTile = 0;
    float m_drawZoom = 0.0f;
    bool m_loaded = false;
    bool m_loadTried = false;
    std::unique_ptr<WorldMapComposite> m_composite;
    std::shared_ptr<const Sprite> m_compositeTexture;
    ElementTable m_elementTable;
    // Column-major: cell (c, r) at c * rows + r.
    std::vector<std::unique_ptr<MapSquareRenderer>> m_grid;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::map<std::int32_t, std::unique_ptr<OverlayShapeMasks>> m_shapeMasks;
    MapSceneSprites m_mapScenes;
    Archive& m_geography;
    Archive& m_ground;
    TextureColourSource* m_textures;
    WorldMapFonts m_fonts;
    std::int32_t m_firstTileX = 0;
    std::int32_t m_firstTileY = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    Coord m_origin;
};

}  // namespace mrth::tarnwick
