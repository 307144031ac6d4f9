/*
 * Turns one terrain tile into a triangle list, using a shape object chosen by the tile's kind.
 * ForThread hands out objects that belong to the calling thread, and each emit call clears and
 * refills that object's vertex list, so its content lasts until the next emit on it. Fans and
 * diagonals build triangles round a blended centre vertex, while plain tiles use the four corners
 * alone. The sampler supplies the vertices; the shapes decide corners, materials and order.
 */
#include "tarnwick/morvith3/gpu/TileSurfaceShape.h"

#include <memory>

namespace mrth::tarnwick {
namespace {

// One selector for each tile edge, and the direction handed to the centre blend, both as they
// stand before the tile's rotation.
struct FanKind {
    std::array<std::int32_t, 4> selectors;
    std::array<float, 2> direction;
};

// Kinds 2..11; kinds 6, 7 and 8 are not fans and carry no selectors.
constexpr std::array<FanKind, 10> FanKinds{{
    {{1, 1, 0, 2}, {0.0f, 1.0f}},   // 2
    {{1, 2, 0, 1}, {0.0f, 1.0f}},   // 3
    {{2, 2, 0, 1}, {0.0f, 1.0f}},   // 4
    {{2, 1, 0, 2}, {0.0f, 1.0f}},   // 5
    {{0, 0, 0, 0}, {0.0f, 0.0f}},   // 6
    {{0, 0, 0, 0}, {0.0f, 0.0f}},   // 7
    {{0, 0, 0, 0}, {0.0f, 0.0f}},   // 8
    {{1, 1, 2, 2}, {-0.5f, 0.5f}},  // 9
    {{2, 2, 1, 1}, {-0.5f, 0.5f}},  // 10
    {{2, 1, 1, 1}, {0.0f, 0.0f}},   // 11
}};

// Tile corners in edge order: edge i runs from corner i to corner i + 1.
constexpr std::array<std::array<std::int32_t, 2>, 4> Corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// Gives Dominant something to return by reference when no material qualifies.
const TileMaterial NoTileMaterial{};

// Wraps negative values too: -1 becomes 3, where -1 % 4 would stay -1 and index out of range.
std::int32_t Quarter(std::int32_t value) {
    return value & 3;
}

// The corner number may run past either end; 4 means corner 0 again.
void AppendCorner(std::vector<TerrainVertex>& out, TerrainSampler& sampler, const TileSurface& tile,
                  std::int32_t corner, std::int32_t material,
                  const std::array<std::int32_t, 2>& tileValues) {
    const auto& offset = Corners[static_cast<std::size_t>(Quarter(corner))];
    out.push_back(
        sampler.sampleCorner(tile, tile.x + offset[0], tile.y + offset[1], material, tileValues));
}

// Takes the centre by value, so that stamping a material on it leaves the caller's copy untouched
// for the next triangle.
void AppendCentre(std::vector<TerrainVertex>& out, TerrainVertex centre, std::int32_t material,
                  const std::array<std::int32_t, 2>& tileValues) {
    centre.material = material;
    centre.tileValues = tileValues;
    out.push_back(centre);
}

struct ThreadHandlers {
    std::array<std::unique_ptr<TileSurfaceShape>, TileSurfaceShape::KindCount> shapes;

    ThreadHandlers() {
        for (std::int32_t kind = 0; kind < TileSurfaceShape::KindCount; ++kind) {
            auto& slot = shapes[static_cast<std::size_t>(kind)];
            // Kinds 2 to 5 and from 9 up are fans, 7 and 8 diagonals, and what remains (0, 1 and
            // 6) plain.
            if ((kind >= 2 && kind <= 5) || kind >= 9)
                slot = std::make_unique<FanTileShape>(kind);
            else if (kind == 7 || kind == 8)
                slot = std::make_unique<DiagonalTileShape>(kind);
            else
                slot = std::make_unique<PlainTileShape>(kind);
        }
    }
};

ThreadHandlers& Handlers() {
    // One set per thread lets threads fill their vertex lists without locking. The set is
    // destroyed when its thread ends, so pointers from ForThread must not outlive the thread.
    thread_local ThreadHandlers handlers;
    return handlers;
}

}  // namespace

TileSurfaceShape::TileSurfaceShape(std::int32_t kind) : m_kind(kind) {
    if (kind >= 2 && kind < KindCount) {
        // The table starts at kind 2, so kind 11 reads entry 9. Raising KindCount beyond 12 needs
        // more table entries.
        const FanKind& entry = FanKinds[static_cast<std::size_t>(kind - 2)];
        m_selectors = entry.selectors;
        m_direction = entry.direction;
    }
    // Clearing a vector keeps its capacity, so this allocation serves later tiles as well.
    m_vertices.reserve(VerticesPerTile);
}

TileSurfaceShape* TileSurfaceShape::ForThread(std::int32_t kind) {
    if (kind < 0 || kind >= KindCount) return nullptr;
    return Handlers().shapes[static_cast<std::size_t>(kind)].get();
}

// Lets a thread pay for building its shapes up front instead of at its first tile.
void TileSurfaceShape::MakeThreadHandlers() {
    static_cast<void>(Handlers());
}

// The first enabled material leads, and a later one replaces it only with its priority flag set
// and a strictly higher priority, so ties stay with the earlier one. With priorities 3, 5 without
// the flag and 4 with it, the third wins. The result refers to the caller's material, not a copy;
// emitFan compares its address.
const TileMaterial& TileSurfaceShape::Dominant(
    std::initializer_list<const TileMaterial*> materials) {
    const TileMaterial* dominant = nullptr;
    for (const TileMaterial* material : materials) {
        if (material == nullptr || !material->enabled) continue;
        if (dominant == nullptr ||
            (material->priorityFlag && material->priority > dominant->priority))
            dominant = material;
    }
    return dominant != nullptr ? *dominant : NoTileMaterial;
}

// Names the two entries of m_selectors that decide the material for a kind and rotation. Kind 5 at
// rotation 0 gives -2 and -1, which wrap to 2 and 3. A pair of -1 means that the kind has no such
// entries.
std::array<std::int32_t, 2> TileSurfaceShape::SelectorIndices(std::int32_t kind,
                                                              std::int32_t rotation) {
    const std::int32_t r = rotation;
    switch (kind) {
        case 4:
            return {Quarter(r), Quarter(r - 1)};
        case 5:
            return {Quarter(r - 2), Quarter(r - 1)};
        case 6:
            return {Quarter(r - 2), Quarter(r + 1)};
        case 7:
            return {Quarter(r), Quarter(r + 1)};
        default:
            return {-1, -1};
    }
}

const TileMaterial& TileSurfaceShape::selectMaterial(const TileSurface& tile) const {
    const auto indices = SelectorIndices(m_kind, tile.rotation);
    // Without a pair, the same three materials compete as in the emit methods.
    if (indices[0] < 0) return Dominant({&tile.defaultMaterial, &tile.underlay, &tile.overlay});
    const auto pick = [&](std::int32_t index) -> const TileMaterial* {
        return m_selectors[static_cast<std::size_t>(index)] == Underlay ? &tile.underlay
                                                                        : &tile.overlay;
    };
    return Dominant({pick(indices[0]), pick(indices[1])});
}

FanTileShape::FanTileShape(std::int32_t kind) : TileSurfaceShape(kind) {}

// Works in three steps: fill one record per edge as if unrotated, turn the records and the blend
// direction by the tile's rotation, then emit a triangle for each edge that has something to show.
void FanTileShape::emitFan(const TileSurface& tile, TerrainSampler& sampler) {
    m_vertices.clear();
    const TileMaterial& dominant = Dominant({&tile.defaultMaterial, &tile.underlay, &tile.overlay});

    std::array<TileEdgeRecord, 4> filled{};
    for (std::size_t i = 0; i < filled.size(); ++i) {
        const std::int32_t selector = m_selectors[i];
        // The record stays disabled, so this edge gets no triangle.
        if (selector == NoMaterial) continue;
        const TileMaterial& material = selector == Underlay ? tile.underlay : tile.overlay;
        filled[i].material = material.id;
        filled[i].enabled = material.enabled;
        // Compares addresses, not ids: two materials with equal ids are still told apart, and no
        // edge is marked when the default material dominates.
        filled[i].blendCentre = &material == &dominant;
    }

    // Record i takes record i + r: the tile's rotation turns its edges.
    const std::int32_t r = Quarter(tile.rotation);
    // With r = 1, edge 0 takes record 1 and edge 3 takes record 0.
    for (std::size_t i = 0; i < m_edges.size(); ++i)
        m_edges[i] = filled[static_cast<std::size_t>(Quarter(static_cast<std::int32_t>(i) + r))];
    const float x = m_direction[0], y = m_direction[1];
    // The direction must turn the same way as the edges. With r = 1 the record of edge 1, on the
    // +x side, moves to edge 0 on the -y side, and (1, 0) likewise becomes (0, -1).
    switch (r) {
        case 1:
            m_turned = {y, -x};
            break;
        case 2:
            m_turned = {-x, -y};
            break;
        case 3:
            m_turned = {-y, x};
            break;
        default:
            m_turned = {x, y};
            break;
    }
    for (TileEdgeRecord& edge : m_edges)
        if (edge.enabled) edge.tileValues = tile.tileValues;

    // Sampled once for the whole tile, so the triangles meet in the same centre point; their
    // copies differ in material and tile values alone.
    const TerrainVertex centre = sampler.blendCentre(tile, m_turned[0], m_turned[1], dominant);
    for (std::int32_t i = 0; i < 4; ++i) {
        const TileEdgeRecord& edge = m_edges[static_cast<std::size_t>(i)];
        if (!edge.enabled || !edge.hasContent()) continue;
        AppendCentre(m_vertices, centre, edge.blendCentre ? dominant.id : edge.material,
                     edge.tileValues);
        AppendCorner(m_vertices, sampler, tile, i, edge.material, edge.tileValues);
        AppendCorner(m_vertices, sampler, tile, i + 1, edge.material, edge.tileValues);
    }
}

DiagonalTileShape::DiagonalTileShape(std::int32_t kind)
    : TileSurfaceShape(kind), m_underlayFirst(kind == 7) {}

void DiagonalTileShape::emitDiagonal(const TileSurface& tile, TerrainSampler& sampler) {
    m_vertices.clear();
    const TileMaterial& first = m_underlayFirst ? tile.underlay : tile.overlay;
    const TileMaterial& second = m_underlayFirst ? tile.overlay : tile.underlay;
    const TileMaterial& dominant = Dominant({&tile.defaultMaterial, &tile.underlay, &tile.overlay});
    const TerrainVertex centre = sampler.blendCentre(tile, 0.0f, 0.0f, dominant);

    // The first material takes the triangle on the edge that ends at the
    // corner the rotation names; the second the three that follow round the
    // centre.
    const std::int32_t r = Quarter(tile.rotation);
    // At rotation 0 the first material covers the centre with corners 3 and 0, and the second
    // covers 0-1, 1-2 and 2-3. Together they close the tile; a disabled material leaves its part
    // empty.
    if (first.enabled) {
        AppendCentre(m_vertices, centre, first.id, tile.tileValues);
        AppendCorner(m_vertices, sampler, tile, r - 1, first.id, tile.tileValues);
        AppendCorner(m_vertices, sampler, tile, r, first.id, tile.tileValues);
    }
    if (second.enabled) {
        for (std::int32_t i = 0; i < 3; ++i) {
            AppendCentre(m_vertices, centre, second.id, tile.tileValues);
            AppendCorner(m_vertices, sampler, tile, r + i, second.id, tile.tileValues);
            // The sum reaches 6 at rotation 3, which AppendCorner wraps to corner 2.
            AppendCorner(m_vertices, sampler, tile, r + i + 1, second.id, tile.tileValues);
        }
    }
}

void PlainTileShape::emit(const TileSurface& tile, TerrainSampler& sampler) {
    m_vertices.clear();
    const TileMaterial& dominant = Dominant({&tile.defaultMaterial, &tile.underlay, &tile.overlay});
    // Nothing enabled leaves the list empty, already cleared of the previous tile.
    if (!dominant.enabled) return;
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2 and run round
    // the tile in the same sense.
    for (const std::int32_t corner : {0, 1, 2, 0, 2, 3})
        AppendCorner(m_vertices, sampler, tile, corner, dominant.id, tile.tileValues);
}

}  // namespace mrth::tarnwick
