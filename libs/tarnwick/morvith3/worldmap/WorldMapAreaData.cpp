/*
 * Turns one named area of a world-map archive into a grid of square renderers, then draws that
 * grid, its icons and its overview, and finds the elements under a pointer. load must come first:
 * it decodes the composite, checks its size, and fills the grid and the tile bounds that the later
 * calls read. Drawing and hit testing share one path: getSquareRange clips the view to grid cells,
 * placementOf fixes the scale and screen anchor, and forEachInRange hands each renderer its
 * position. Using the same placement for images, icons and hits keeps them aligned for the same
 * view.
 */
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/ErrorStatus.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMapComposite.h"

namespace mrth::tarnwick {
namespace {

constexpr float AreaMinZoom = 1.0f;
constexpr float AreaMaxZoom = 8.0f;
// The comparison is strict and works on the distance to the nearest whole zoom: 400 pixels over
// 101 tiles is about 3.96 and becomes 4, while 400 over 103 is about 3.88 and stays as it is.
constexpr float AreaZoomSnap = 0.05f;
constexpr std::int32_t AreaSquareTiles = 64;
constexpr std::uint32_t AreaOverviewDotRgb = 0xFFFF00;
constexpr std::int32_t AreaOverviewDotRadius = 2;

// A named file of a named group; null when either name is unknown or the
// file is not Ready.
std::shared_ptr<Buffer> areaFileByName(Archive& archive, std::string_view group,
                                       std::string_view name) {
    const std::int32_t groupId = archive.getGroupId(group);
    if (groupId < 0) return nullptr;
    const std::int32_t fileId = archive.getFileId(groupId, name);
    if (fileId < 0) return nullptr;
    std::shared_ptr<Buffer> file;
    // Any result other than Ready becomes null, so callers treat an unknown name and an
    // unavailable file alike.
    if (archive.getFile(file, groupId, fileId, nullptr, true) != CacheResult::Ready) return nullptr;
    return file;
}

void logAreaRefused(std::string_view name, const std::string& why) {
    // A string_view need not end in a zero byte, so the name is printed with an explicit length.
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "world-map area \"%.*s\" refused: %s",
                               static_cast<int>(name.size()), name.data(), why.c_str());
}

// The grid cell of a display square, or -1 outside the grid.
std::int64_t areaCellOf(std::int32_t squareX, std::int32_t squareY, std::int32_t minSquareX,
                        std::int32_t minSquareY, std::int32_t columns, std::int32_t rows) {
    // Widened to 64 bits before subtracting, so extreme coordinates cannot overflow. With minimum
    // square (40, 50), 4 columns and 3 rows, square (42, 51) is column 2, row 1, and so cell 2 * 3
    // + 1 = 7.
    const std::int64_t column = std::int64_t{squareX} - minSquareX;
    const std::int64_t row = std::int64_t{squareY} - minSquareY;
    if (column < 0 || column >= columns || row < 0 || row >= rows) return -1;
    return column * rows + row;
}

// One axis of the square range: the first cell and the count, clipped.
std::pair<std::int32_t, std::int32_t> areaClippedSpan(std::int64_t low, std::int64_t high,
                                                      std::int32_t firstTile,
                                                      std::int32_t minSquare, std::int32_t cells) {
    // Both ends are inclusive tiles. With firstTile 2560, minSquare 40 and 5 cells, tiles 10 to
    // 200 become 2570 and 2760, squares 40 and 43, giving first 0 and count 4.
    const std::int64_t lowSquare = (low + firstTile) / AreaSquareTiles;
    std::int64_t first = lowSquare - minSquare;
    std::int64_t count = (high + firstTile) / AreaSquareTiles - lowSquare + 1;
    // A view that starts before the grid loses the cells in front of it. In the same grid, tiles
    // -100 to 200 start at square 38, so first is -2 and count 6; the count drops to 4 and first
    // moves to 0.
    if (first < 0) {
        count += first;
        first = 0;
    }
    // first has to be limited before count, because cells - first is the upper bound of the clamp
    // and must not be negative. A view wholly past the grid ends with first equal to cells and
    // count 0.
    first = std::min<std::int64_t>(first, cells);
    count = std::clamp<std::int64_t>(count, 0, cells - first);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(count)};
}

}  // namespace

float clampWorldMapZoom(std::int32_t pixelWidth, std::int32_t tileWidth) {
    const float zoom = static_cast<float>(pixelWidth) / static_cast<float>(tileWidth);
    // A positive width over 0 tiles divides to infinity and ends here, at the largest zoom.
    if (zoom > AreaMaxZoom) return AreaMaxZoom;
    if (!(zoom >= AreaMinZoom)) return AreaMinZoom;  // NaN too
    // Both limits are whole numbers and were applied above, so rounding cannot leave the range.
    const float rounded = std::round(zoom);
    return std::fabs(rounded - zoom) < AreaZoomSnap ? rounded : zoom;
}

WorldMapAreaData::WorldMapAreaData(MapSceneSprites mapScenes, WorldMapFonts fonts,
                                   Archive& geography, Archive& ground,
                                   TextureColourSource* textures)
    : m_mapScenes(std::move(mapScenes)),
      m_geography(geography),
      m_ground(ground),
      m_textures(textures),
      m_fonts(std::move(fonts)) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and they
// must be complete where they are destroyed.
WorldMapAreaData::~WorldMapAreaData() = default;

void WorldMapAreaData::load(Archive& worldMap, std::string_view name, bool includeHidden) {
    if (m_loadTried) return;
    // Set before any work, so an area that is refused below is not decoded again by a later call.
    m_loadTried = true;
    m_loaded = false;

    const std::int32_t detailsGroup = worldMap.getGroupId("details");
    const std::int32_t areaId = detailsGroup < 0 ? -1 : worldMap.getFileId(detailsGroup, name);
    std::shared_ptr<Buffer> details = areaFileByName(worldMap, "details", name);
    std::shared_ptr<Buffer> compositeMap = areaFileByName(worldMap, "compositemap", name);
    // unpackCompositeMap takes references, so a missing file is passed as a zero-length buffer
    // instead of a null pointer.
    if (!details) details = SharedBuffer::create(0);
    if (!compositeMap) compositeMap = SharedBuffer::create(0);

    // Created before decoding, so m_composite stays set even when the area is refused. m_loaded is
    // what tells whether the area can be drawn.
    m_composite = std::make_unique<WorldMapComposite>();
    ErrorStatus status(ErrorDetails::Capture);
    unpackCompositeMap(*m_composite, *details, *compositeMap, areaId, includeHidden, status);
    if (status.Failed()) {
        logAreaRefused(name, status.Message());
        return;
    }
    const WorldMapComposite& area = *m_composite;
    if (area.widthInSquares() < 1 || area.heightInSquares() < 1) {
        logAreaRefused(name, "it has no squares");
        return;
    }
    // Checked before buildGrid narrows the sizes to 32 bits and allocates, which limits the grid
    // to 256 * 256 = 65536 cells.
    if (area.widthInSquares() > MaxGridSide || area.heightInSquares() > MaxGridSide) {
        logAreaRefused(name, std::to_string(area.widthInSquares()) + " x " +
                                 std::to_string(area.heightInSquares()) +
                                 " squares is more than a map holds");
        return;
    }

    m_origin = area.origin();
    // The corner of the grid in display tiles: minimum square 40 gives first tile 2560. View
    // coordinates are relative to this corner, while element coordinates are not.
    m_firstTileX = area.minSquareX() * AreaSquareTiles;
    m_firstTileY = area.minSquareY() * AreaSquareTiles;
    m_width = area.widthInTiles();
    m_height = area.heightInTiles();
    // The cache is a single shared instance, not a member of this object, and it is emptied before
    // the new renderers exist.
    SquareImageCache::instance().clear();
    buildGrid();

    // The texture is optional. Without it the load still succeeds, and drawOverview draws nothing.
    if (const std::shared_ptr<Buffer> texture = areaFileByName(worldMap, "compositetexture", name))
        m_compositeTexture =
            decodePngSprite(std::span<const std::uint8_t>(texture->data() + texture->position(),
                                                          texture->remaining()),
                            PngSource::CacheImage);

    // What is needed now lives in the composite.
    std::vector<std::int32_t> groups;
    // This comes after the last read from the archive, since the texture above is one of its
    // files. If the groups cannot be listed, the release is skipped and the area still counts as
    // loaded.
    if (worldMap.getGroupIds(groups) == CacheResult::Ready) {
        for (const std::int32_t group : groups) worldMap.releaseUnpackedFiles(group);
    }
    m_loaded = true;
}

// Fills every cell in two passes: square entries first, then a zone renderer for each cell still
// empty. Elements and zones are sorted into cells beforehand, because both passes need the
// elements of a cell.
void WorldMapAreaData::buildGrid() {
    const WorldMapComposite& area = *m_composite;
    m_columns = static_cast<std::int32_t>(area.widthInSquares());
    m_rows = static_cast<std::int32_t>(area.heightInSquares());
    const std::int32_t minX = area.minSquareX();
    const std::int32_t minY = area.minSquareY();
    const auto cells = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    // Clearing before resizing leaves every cell null, which the second pass relies on to find the
    // cells without a square entry.
    m_grid.clear();
    m_grid.resize(cells);

    // Each cell's elements and zones, so that a large grid reads each list
    // once; the renderers still take only what lies in their square.
    std::vector<std::vector<std::shared_ptr<WorldMapFixedElement>>> elements(cells);
    for (const auto& element : area.m_elements) {
        // Shifting by 6 divides by 64 and rounds down, turning a display tile into its square:
        // tile 2700 is in square 42, which starts at 2688. Elements outside the grid are left out
        // of every cell.
        const std::int64_t cell = areaCellOf(element->m_displayCoord.x >> 6,
                                             element->m_displayCoord.y >> 6, minX, minY, m_columns,
                                             m_rows);
        if (cell >= 0) elements[static_cast<std::size_t>(cell)].push_back(element);
    }
    std::vector<std::vector<std::shared_ptr<MapZoneData>>> zones(cells);
    for (const auto& zone : area.m_zones) {
        const std::int64_t cell = areaCellOf(zone->targetSquareX(), zone->targetSquareY(), minX,
                                             minY, m_columns, m_rows);
        if (cell >= 0) zones[static_cast<std::size_t>(cell)].push_back(zone);
    }

    const auto background = static_cast<std::uint32_t>(area.backgroundColour());
    for (const auto& entry : area.m_squares) {
        const std::int64_t cell = areaCellOf(entry->targetSquareX(), entry->targetSquareY(), minX,
                                             minY, m_columns, m_rows);
        if (cell < 0) continue;
        // A later entry for the same cell replaces the earlier one.
        auto renderer = std::make_unique<MapSquareRenderer>(
            entry->targetSquareX(), entry->targetSquareY(), background, &m_fonts);
        renderer->setSquareData(entry, elements[static_cast<std::size_t>(cell)]);
        m_grid[static_cast<std::size_t>(cell)] = std::move(renderer);
    }
    for (std::int32_t column = 0; column < m_columns; ++column) {
        for (std::int32_t row = 0; row < m_rows; ++row) {
            const auto cell = static_cast<std::size_t>(column) * static_cast<std::size_t>(m_rows) +
                              static_cast<std::size_t>(row);
            // A square entry takes precedence: the zones of a cell that has one are not used. A
            // cell with neither still gets a renderer with an empty zone list, so no cell is null
            // afterwards.
            if (m_grid[cell]) continue;
            auto renderer = std::make_unique<MapSquareRenderer>(minX + column, minY + row,
                                                                background, &m_fonts);
            renderer->setZones(zones[cell], elements[cell]);
            m_grid[cell] = std::move(renderer);
        }
    }
}

const MapSquareRenderer* WorldMapAreaData::renderer(std::int32_t column, std::int32_t row) const {
    // Before a successful load the grid has 0 columns and 0 rows, so every index gives null.
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows) return nullptr;
    return m_grid[static_cast<std::size_t>(column) * static_cast<std::size_t>(m_rows) +
                  static_cast<std::size_t>(row)]
        .get();
}

MapSquareRenderer* WorldMapAreaData::renderer(std::int32_t column, std::int32_t row) {
    // Casting const away is valid here because this overload runs on a non-const object and the
    // grid owns non-const renderers.
    return const_cast<MapSquareRenderer*>(std::as_const(*this).renderer(column, row));
}

WorldMapSquareRange WorldMapAreaData::getSquareRange(std::int32_t left, std::int32_t bottom,
                                                     std::int32_t right,
                                                     std::int32_t top) const {
    // The minimum squares come from the composite. After a refused load it exists but the grid has
    // no cells, so the range comes out with zero columns and rows.
    if (!m_composite) return {};
    WorldMapSquareRange range;
    // right and top are inclusive: view tiles 0 to 63 cover one square, 0 to 64 cover two.
    std::tie(range.firstColumn, range.columns) =
        areaClippedSpan(left, right, m_firstTileX, m_composite->minSquareX(), m_columns);
    std::tie(range.firstRow, range.rows) =
        areaClippedSpan(bottom, top, m_firstTileY, m_composite->minSquareY(), m_rows);
    return range;
}

template <class Visit>
void WorldMapAreaData::forEachInRange(const WorldMapSquareRange& range, const Visit& visit) const {
    for (std::int32_t column = range.firstColumn; column < range.firstColumn + range.columns;
         ++column) {
        for (std::int32_t row = range.firstRow; row < range.firstRow + range.rows; ++row) {
            // The index is not checked, so the range must already be clipped to the grid, as
            // getSquareRange does.
            MapSquareRenderer* cell =
                m_grid[static_cast<std::size_t>(column) * static_cast<std::size_t>(m_rows) +
                       static_cast<std::size_t>(row)]
                    .get();
            if (cell != nullptr) visit(*cell);
        }
    }
}

WorldMapAreaData::SquarePlacement WorldMapAreaData::placementOf(
    std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t screenLeft,
    std::int32_t screenRight, std::int32_t screenBottom) const {
    // Only the horizontal extent sets the scale, and it serves both axes. The vertical position is
    // anchored at the bottom edge, so the top of the view is not needed.
    const float zoom = clampWorldMapZoom(screenRight - screenLeft, right - left);
    SquarePlacement placement;
    // The side is cut to whole pixels: zoom 3.5 gives 224, and 1.99 gives 127.
    placement.side = static_cast<std::int32_t>(zoom * static_cast<float>(AreaSquareTiles));
    placement.leftTile = std::int64_t{left} + m_firstTileX;
    placement.bottomTile = std::int64_t{bottom} + m_firstTileY;
    placement.screenLeft = screenLeft;
    placement.screenBottom = screenBottom;
    return placement;
}

std::int32_t WorldMapAreaData::SquarePlacement::x(std::int32_t squareX) const {
    // Multiplying before dividing keeps the part of a square that is scrolled off. With leftTile
    // 2570, side 256 and screenLeft 100, square 41 starts 2624 - 2570 = 54 tiles in, which is 216
    // pixels, so x is 316.
    return static_cast<std::int32_t>(
        screenLeft + (std::int64_t{squareX} * AreaSquareTiles - leftTile) * side / AreaSquareTiles);
}

std::int32_t WorldMapAreaData::SquarePlacement::y(std::int32_t squareY) const {
    // Map y grows upwards and screen y downwards, so the square's top edge, one square further up,
    // gives its screen y. With bottomTile 3200, side 256 and screenBottom 500, square 50 ends at
    // tile 3264, 64 tiles up, so y is 244 and its last row is 499.
    return static_cast<std::int32_t>(
        screenBottom -
        ((std::int64_t{squareY} + 1) * AreaSquareTiles - bottomTile) * side / AreaSquareTiles);
}

OverlayShapeMasks& WorldMapAreaData::masksOf(std::int32_t size) {
    // Indexing adds a null entry for a new size, which is filled at once. Masks are kept per size,
    // and as draw passes a zoom between 1 and 8 rounded up, it asks for at most eight sizes. The
    // unique_ptr keeps each object at a fixed address while the map grows.
    std::unique_ptr<OverlayShapeMasks>& masks = m_shapeMasks[size];
    if (!masks) {
        masks = std::make_unique<OverlayShapeMasks>(size);
        masks->get();
    }
    return *masks;
}

void WorldMapAreaData::draw(std::int32_t left, std::int32_t bottom, std::int32_t right,
                            std::int32_t top, std::int32_t screenLeft, std::int32_t screenRight,
                            std::int32_t screenBottom, PixToolkit& toolkit) {
    if (!m_loaded) return;
    const WorldMapSquareRange range = getSquareRange(left, bottom, right, top);
    m_drawZoom = clampWorldMapZoom(screenRight - screenLeft, right - left);
    // Rounded up so that images are prepared at or above the drawn scale: at zoom 3.5 they are
    // made for 4 pixels per tile and drawn at 3.5, shrunk and not enlarged.
    m_drawPixelsPerTile = static_cast<std::int32_t>(std::ceil(m_drawZoom));
    const OverlayShapeMasks& masks = masksOf(m_drawPixelsPerTile);
    // Every square in the range is prepared before the first one is drawn.
    forEachInRange(range, [&](MapSquareRenderer& cell) {
        cell.prepare(m_drawPixelsPerTile, masks, m_mapScenes, m_geography, m_ground, m_textures);
    });
    const SquarePlacement at =
        placementOf(left, bottom, right, screenLeft, screenRight, screenBottom);
    forEachInRange(range, [&](MapSquareRenderer& cell) {
        cell.drawImage(at.x(cell.squareX()), at.y(cell.squareY()), at.side, toolkit);
    });
}

void WorldMapAreaData::drawElements(std::int32_t left, std::int32_t bottom, std::int32_t right,
                                    std::int32_t top, std::int32_t screenLeft,
                                    std::int32_t screenRight, std::int32_t screenBottom,
                                    const MapElementIdSet& hidden,
                                    const MapElementIdSet& flashing, std::int32_t flashPhase,
                                    std::int32_t flashPeriod, bool refresh, PixToolkit& toolkit) {
    if (!m_loaded) return;
    const WorldMapSquareRange range = getSquareRange(left, bottom, right, top);
    const SquarePlacement at =
        placementOf(left, bottom, right, screenLeft, screenRight, screenBottom);
    forEachInRange(range, [&](MapSquareRenderer& cell) {
        if (refresh) cell.refreshIcons();
        cell.drawIcons(at.x(cell.squareX()), at.y(cell.squareY()), at.side, hidden, toolkit);
    });
    // Flashes get a pass of their own, so they come after the icons of every square in the range
    // and a neighbouring square's icons cannot cover them. drawFlashes receives no placement,
    // unlike the drawIcons call that has just run on the same cells.
    if (flashing.empty() || flashPhase <= 0) return;
    forEachInRange(range, [&](MapSquareRenderer& cell) {
        cell.drawFlashes(flashing, flashPhase, flashPeriod, toolkit);
    });
}

void WorldMapAreaData::drawOverview(std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, const MapElementIdSet& flashing,
                                    std::int32_t flashPhase, std::int32_t flashPeriod,
                                    PixToolkit& toolkit) {
    if (!m_compositeTexture) return;
    toolkit.DrawSpriteScaled(*m_compositeTexture, x, y, width, height);
    // The period is tested before it is used as a divisor. With period 50, phase 60 gives 10,
    // below 25, and the dots show; phase 80 gives 30 and they do not.
    if (flashPhase <= 0 || flashPeriod <= 0 || flashPhase % flashPeriod >= flashPeriod / 2) return;
    if (m_width <= 0 || m_height <= 0) return;
    const ElementTable& table = getElementTable();
    for (const std::int32_t id : flashing) {
        const auto found = table.find(id);
        // A flashing id may have no element in this area.
        if (found == table.end()) continue;
        for (const std::shared_ptr<WorldMapElement>& element : found->second) {
            const Coord& at = element->m_displayCoord;
            // Scales the tile offset from the grid corner to the rectangle, with a 64-bit product.
            // For width 200, m_width 320 and first tile 2560, tile 2720 is 160 tiles in and lands
            // at x + 100. The y below is subtracted from the bottom edge because map y grows
            // upwards.
            const auto dotX = static_cast<std::int32_t>(
                x + std::int64_t{width} * (std::int64_t{at.x} - m_firstTileX) / m_width);
            const auto dotY = static_cast<std::int32_t>(
                y + height - std::int64_t{height} * (std::int64_t{at.y} - m_firstTileY) / m_height);
            toolkit.FillCircle(dotX, dotY, AreaOverviewDotRadius, AreaOverviewDotRgb);
        }
    }
}

WorldMapAreaData::Elements WorldMapAreaData::elementsAt(std::int32_t left, std::int32_t bottom,
                                                        std::int32_t right, std::int32_t top,
                                                        std::int32_t x, std::int32_t y,
                                                        std::int32_t width, std::int32_t height,
                                                        std::int32_t pointerX,
                                                        std::int32_t pointerY) const {
    Elements out;
    if (!m_loaded) return out;
    const WorldMapSquareRange range = getSquareRange(left, bottom, right, top);
    // Rebuilds the placement draw used, with the rectangle's right and bottom edges as the screen
    // limits. The caller has to pass the same view that was drawn, or the hits are tested at other
    // positions.
    const SquarePlacement at = placementOf(left, bottom, right, x, x + width, y + height);
    forEachInRange(range, [&](const MapSquareRenderer& cell) {
        cell.getHits(at.x(cell.squareX()), at.y(cell.squareY()), at.side, pointerX, pointerY,
                     out);
    });
    return out;
}

const WorldMapAreaData::ElementTable& WorldMapAreaData::getElementTable() {
    // An empty table counts as not built, so clearElementTable forces a rebuild, a call before
    // load does not block a later one, and an area without usable elements walks the grid on each
    // call.
    if (!m_elementTable.empty()) return m_elementTable;
    for (const std::unique_ptr<MapSquareRenderer>& cell : m_grid) {
        if (!cell) continue;
        for (std::shared_ptr<WorldMapElement>& element : cell->getAllElements()) {
            const std::int32_t id = element->getElementId();
            // Elements with a negative id cannot be looked up and are left out. An id found in
            // several squares collects all its instances in grid order, which is how drawOverview
            // can mark each one.
            if (id >= 0) m_elementTable[id].push_back(std::move(element));
        }
    }
    return m_elementTable;
}

}  // namespace mrth::tarnwick
