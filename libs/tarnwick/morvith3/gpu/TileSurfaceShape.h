#pragma once
// Handlers that turn one terrain tile into triangles for a GPU terrain
// mesh, choosing the material of each triangle. The terrain builder samples
// the vertices through TerrainSampler. Every thread has its own handler of
// each kind, so meshes can be built on any thread without sharing state.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mrth::tarnwick {

struct TileMaterial {
    std::int32_t id = -1;
    bool enabled = false;
    bool priorityFlag = false;
    std::int32_t priority = 0;
};

struct TileSurface {
    std::int32_t x = 0;  // grid position
    std::int32_t y = 0;
    std::int32_t rotation = 0;  // quarter turns, 0..3
    TileMaterial defaultMaterial{0, true, false, 0};
    TileMaterial underlay;
    TileMaterial overlay;
    std::array<std::int32_t, 2> tileValues{};
};

struct TerrainVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    float blend = 0;
    std::uint32_t colour = 0;
    std::int32_t material = -1;
    std::array<std::int32_t, 2> tileValues{};
    std::array<float, 3> normal{};
    std::int32_t gridX = 0;
    std::int32_t gridY = 0;
    std::int32_t flags = 0;
};
static_assert(sizeof(TerrainVertex) == 64);

// The terrain builder's sampling: heights, colours and texture coordinates
// interpolated over its grid.
class TerrainSampler {
public:
    virtual ~TerrainSampler() = default;
    // The tile's centre blended towards direction (dx, dy) with the dominant
    // material.
    virtual TerrainVertex blendCentre(const TileSurface& tile, float dx, float dy,
                                      const TileMaterial& dominant) = 0;
    // Grid corner (gridX, gridY) covered by material.
    virtual TerrainVertex sampleCorner(const TileSurface& tile, std::int32_t gridX,
                                       std::int32_t gridY, std::int32_t material,
                                       const std::array<std::int32_t, 2>& tileValues) = 0;
};

// One edge of the fan class.
struct TileEdgeRecord {
    std::int32_t material = -1;
    float weight = 1.0f;
    std::array<std::int32_t, 2> tileValues{};
    bool enabled = false;
    bool blendCentre = false;  // the centre takes the blended material

    bool hasContent() const { return material != -1; }
};

class TileSurfaceShape {
public:
    static constexpr std::int32_t KindCount = 12;
    static constexpr std::size_t VerticesPerTile = 12;
    // Edge selector values.
    static constexpr std::int32_t NoMaterial = 0;
    static constexpr std::int32_t Overlay = 1;
    static constexpr std::int32_t Underlay = 2;

    virtual ~TileSurfaceShape() = default;
    TileSurfaceShape(const TileSurfaceShape&) = delete;
    TileSurfaceShape& operator=(const TileSurfaceShape&) = delete;

    // The calling thread's handler of kind 0..11 (made with the thread's
    // first use, dropped at its exit); null for other kinds.
    static TileSurfaceShape* ForThread(std::int32_t kind);
    // Makes the calling thread's handlers now rather than at first use.
    static void MakeThreadHandlers();

    // The first enabled material, replaced by a later enabled one only when
    // that one has its priority flag and a strictly higher priority.
    static const TileMaterial& Dominant(std::initializer_list<const TileMaterial*> materials);
    // The two selector indices selectMaterial reads for kinds 4..7 at a
    // rotation (modulo 4); {-1, -1} for other kinds.
    static std::array<std::int32_t, 2> SelectorIndices(std::int32_t kind, std::int32_t rotation);

    std::int32_t kind() const { return m_kind; }
    // Replaces vertices() with the tile's triangles.
    virtual void emit(const TileSurface& tile, TerrainSampler& sampler) = 0;
    virtual const TileMaterial& selectMaterial(const TileSurface& tile) const;

    const std::vector<TerrainVertex>& vertices() const { return m_vertices; }
    const std::array<std::int32_t, 4>& selectors() const { return m_selectors; }

protected:
    explicit TileSurfaceShape(std::int32_t kind);

    std::int32_t m_kind;
    std::array<std::int32_t, 4> m_selectors{};
    std::array<float, 2> m_direction{};
    std::vector<TerrainVertex> m_vertices;
};

// Kinds 2..5 and 9..11: a fan of up to four triangles around the centre.
class FanTileShape final : public TileSurfaceShape {
public:
    explicit FanTileShape(std::int32_t kind);
    void emit(const TileSurface& tile, TerrainSampler& sampler) override { emitFan(tile, sampler); }
    void emitFan(const TileSurface& tile, TerrainSampler& sampler);

    // After an emit: the edge records after rotation, and the turned
    // direction.
    const std::array<TileEdgeRecord, 4>& edges() const { return m_edges; }
    const std::array<float, 2>& turnedDirection() const { return m_turned; }

private:
    std::array<TileEdgeRecord, 4> m_edges;
    std::array<float, 2> m_turned{};
};

// Kinds 7 (underlay first) and 8 (overlay first).
class DiagonalTileShape final : public TileSurfaceShape {
public:
    explicit DiagonalTileShape(std::int32_t kind);
    void emit(const TileSurface& tile, TerrainSampler& sampler) override {
        emitDiagonal(tile, sampler);
    }
    void emitDiagonal(const TileSurface& tile, TerrainSampler& sampler);

    bool underlayFirst() const { return m_underlayFirst; }

private:
    bool m_underlayFirst;
};

// Kinds 0, 1 and 6: the whole tile in the dominant material.
class PlainTileShape final : public TileSurfaceShape {
public:
    explicit PlainTileShape(std::int32_t kind) : TileSurfaceShape(kind) {}
    void emit(const TileSurface& tile, TerrainSampler& sampler) override;
};

}  // namespace mrth::tarnwick
