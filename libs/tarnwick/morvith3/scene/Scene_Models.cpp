// What the scene makes of its floors and models once a region is loaded:
// neighbouring location models share their normals and are lit, and each
// tile paints its block of the minimap image.

#include <array>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/scene/Scene.h"

namespace mrth::tarnwick {
namespace {

// Lit from above, in front and to the left.
constexpr std::int32_t LightX = -50;
constexpr std::int32_t LightY = -10;
constexpr std::int32_t LightZ = -50;

// Gives null for an empty renderable or one of another kind, so callers can pass whatever a record
// holds. The pointer is borrowed and lasts only as long as the renderable it came from.
ModelData* asModelData(const std::shared_ptr<Renderable>& renderable) {
    if (!renderable || !renderable->isModelData()) return nullptr;
    return static_cast<ModelData*>(renderable.get());
}

// Lights the model with its own ambient and contrast. Callers put the result in place of the
// ModelData, so all merging of normals has to be done first.
std::shared_ptr<Renderable> litModel(ModelData& data) {
    return data.light(data.m_ambient, data.m_contrast, LightX, LightY, LightZ);
}

void mergeWith(ModelData& model, const std::shared_ptr<Renderable>& other, std::int32_t dx,
               std::int32_t dy, std::int32_t dz, bool hide) {
    ModelData* data = asModelData(other);
    // A model can turn up again on a neighbouring tile, or be shared by two records; the pointer
    // comparison keeps it from being merged with itself.
    if (data != nullptr && data != &model) model.mergeNormals(*data, dx, dy, dz, hide);
}

}  // namespace

// Returns the sum, not the mean, of a tile's four corner heights; mergeObject divides by 4.
// Corners of 0, -8, -16 and -8 give -32, a mean of -8. Without height data for the corners the sum
// is 0.
std::int32_t Scene::cornerHeightSum(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    const PlaneMap<std::int32_t>& heights = *m_heights;
    // Testing two opposite corners is enough on a rectangular map, since the other two lie between
    // the same bounds.
    if (!heights.allocated() || !heights.contains(plane, x, y) ||
        !heights.contains(plane, x + 1, y + 1)) {
        return 0;
    }
    return heights.get(plane, x, y) + heights.get(plane, x + 1, y) +
           heights.get(plane, x + 1, y + 1) + heights.get(plane, x, y + 1);
}

// Visits tiles in rising plane, x and y, merging each model with its neighbours just before
// lighting it. Lighting replaces the ModelData, so a pair has to be merged from the tile visited
// first. The neighbour choices in mergeObject and mergeGroundDecoration depend on this loop order.
void Scene::buildModels() {
    ++m_changes;
    for (std::int32_t plane = 0; plane < m_planes; ++plane) {
        for (std::int32_t x = 0; x < m_width; ++x) {
            for (std::int32_t y = 0; y < m_height; ++y) {
                const std::shared_ptr<SceneTile>& tile = m_tiles[tileIndex(plane, x, y)];
                if (!tile) continue;
                if (const auto& wall = tile->wall) {
                    if (ModelData* a = asModelData(wall->renderableA)) {
                        mergeObject(*a, plane, x, y, 1, 1);
                        if (ModelData* b = asModelData(wall->renderableB)) {
                            mergeObject(*b, plane, x, y, 1, 1);
                            // Both halves stand on the same tile, hence the zero offsets. This
                            // must happen before either half is lit.
                            if (b != a) a->mergeNormals(*b, 0, 0, 0, false);
                            wall->renderableB = litModel(*b);
                        }
                        wall->renderableA = litModel(*a);
                    }
                }
                for (std::int32_t i = 0; i < tile->objectCount; ++i) {
                    SceneGameObject& object = *tile->objects[static_cast<std::size_t>(i)];
                    ModelData* data = asModelData(object.renderable);
                    if (data == nullptr) continue;
                    // The rising loops meet a wide object at its lowest corner first, so x and y
                    // can stand for minX and minY. The bounds are inclusive: 5 to 6 is a size of
                    // 2.
                    mergeObject(*data, plane, x, y, object.maxX - object.minX + 1,
                                object.maxY - object.minY + 1);
                    object.renderable = litModel(*data);
                }
                if (const auto& decoration = tile->groundDecoration) {
                    if (ModelData* data = asModelData(decoration->renderable)) {
                        mergeGroundDecoration(*data, plane, x, y);
                        decoration->renderable = litModel(*data);
                    }
                }
            }
        }
    }
}

// Merges the model's normals with walls and objects around its footprint on its own plane, and
// over and around it on the plane above.
void Scene::mergeObject(ModelData& model, std::int32_t plane, std::int32_t x0, std::int32_t y0,
                        std::int32_t sizeX, std::int32_t sizeY) {
    const std::int32_t ownHeight = cornerHeightSum(plane, x0, y0) / 4;
    for (std::int32_t level = plane; level <= plane + 1; ++level) {
        if (level == m_planes) continue;
        const bool ownPlane = level == plane;
        // On the model's own plane the column at x0 - 1 has already been visited and lit, so the
        // search starts at x0. Nothing above has been lit yet, so there the whole surround is
        // searched.
        for (std::int32_t x = ownPlane ? x0 : x0 - 1; x <= x0 + sizeX; ++x) {
            for (std::int32_t y = y0 - 1; y <= y0 + sizeY; ++y) {
                // Keeps only neighbours that the loop in buildModels has yet to reach. For a 1 by
                // 1 model at (5, 5) these are (5, 6), (6, 4), (6, 5) and (6, 6).
                if (ownPlane && x != x0 + sizeX && y != y0 + sizeY && !(y < y0 && x != x0)) {
                    continue;
                }
                if (!inGrid(level, x, y)) continue;
                const std::shared_ptr<SceneTile>& neighbour = m_tiles[tileIndex(level, x, y)];
                if (!neighbour) continue;
                const std::int32_t dy = cornerHeightSum(level, x, y) / 4 - ownHeight;
                if (const auto& wall = neighbour->wall) {
                    // Distance from the footprint's centre to the wall tile's centre. With x0 = 5,
                    // sizeX = 2 and x = 7 it is 256 + 64 - 128 = 192.
                    const std::int32_t dx = 128 * (x - x0) + 64 - 64 * sizeX;
                    const std::int32_t dz = 128 * (y - y0) + 64 - 64 * sizeY;
                    mergeWith(model, wall->renderableA, dx, dy, dz, ownPlane);
                    mergeWith(model, wall->renderableB, dx, dy, dz, ownPlane);
                }
                for (std::int32_t i = 0; i < neighbour->objectCount; ++i) {
                    const SceneGameObject& other = *neighbour->objects[static_cast<std::size_t>(i)];
                    // Distance between the two footprint centres, using the other object's full
                    // extent. For x0 = 5, sizeX = 2 and an object from 7 to 8 it is (15 - 10 - 2 +
                    // 1) * 64 = 256.
                    const std::int32_t dx = (other.minX + other.maxX - 2 * x0 - sizeX + 1) * 64;
                    const std::int32_t dz = (other.minY + other.maxY - 2 * y0 - sizeY + 1) * 64;
                    mergeWith(model, other.renderable, dx, dy, dz, ownPlane);
                }
            }
        }
    }
}

void Scene::mergeGroundDecoration(ModelData& model, std::int32_t plane, std::int32_t x,
                                  std::int32_t y) {
    struct Neighbour {
        std::int32_t dx;
        std::int32_t dy;
    };
    // The four neighbours that come later in the loop of buildModels; the opposite four have
    // already been lit.
    static constexpr Neighbour Order[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const Neighbour& step : Order) {
        const std::int32_t nx = x + step.dx;
        const std::int32_t ny = y + step.dy;
        if (!inGrid(plane, nx, ny)) continue;
        const std::shared_ptr<SceneTile>& neighbour = m_tiles[tileIndex(plane, nx, ny)];
        if (!neighbour || !neighbour->groundDecoration) continue;
        mergeWith(model, neighbour->groundDecoration->renderable, step.dx * 128, 0, step.dy * 128,
                  true);
    }
}

namespace {

constexpr std::int32_t MaxTabledBlock = 8;

}  // namespace

// Returns a table of size * size cells, or null outside 1 to 8. Rows are packed by the block's own
// size: for size 4, cell (2, 1) is at 2 * 4 + 1 = 9. The tables are static, so the pointer stays
// valid and must not be freed.
const std::uint8_t* MinimapCellsOfSize(std::int32_t size) {
    static constexpr auto Tables = [] {
        // The extra entry lets a size index the tables directly; entry 0 is never handed out.
        std::array<std::array<std::uint8_t, MaxTabledBlock * MaxTabledBlock>, MaxTabledBlock + 1>
            cells{};
        for (std::int32_t s = 1; s <= MaxTabledBlock; ++s) {
            for (std::int32_t i = 0; i < s; ++i) {
                for (std::int32_t j = 0; j < s; ++j) {
                    cells[static_cast<std::size_t>(s)][static_cast<std::size_t>(i * s + j)] =
                        static_cast<std::uint8_t>(MinimapCell(s, i, j));
                }
            }
        }
        return cells;
    }();
    return size >= 1 && size <= MaxTabledBlock ? Tables[static_cast<std::size_t>(size)].data()
                                               : nullptr;
}

// Works the cell masks out while painting instead of reading a table, so it does not depend on
// MaxTabledBlock.
void PaintMinimapFloorOfAnySize(const SceneMinimapTile& tile, std::uint32_t* block,
                                std::ptrdiff_t stride, std::int32_t size) {
    PaintMinimapFloorLanes<4>(tile, block, stride, size, [size](std::int32_t i, std::int32_t j) {
        MinimapLanes<4> bits;
        // Turns four neighbouring cell numbers into single-bit masks: cell 5 becomes 1 << 5 = 32.
        // Cell numbers must stay below 32 for the shift to be defined.
        for (std::int32_t k = 0; k < 4; ++k) bits[k] = 1u << MinimapCell(size, i, j + k);
        return bits;
    });
}

}  // namespace mrth::tarnwick
