#pragma once
// Which tile offsets around the camera can reach the screen, for each
// camera pitch step and yaw step: filled lazily and kept until the viewport
// or the draw distance changes. One process-wide set (about 18 MB) serves
// the scene. Logic thread only.

#include <array>
#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

struct VisibilityParameters {
    // Camera height above the focus for each pitch step.
    std::array<std::int32_t, 9> baseHeights{};
    std::int32_t lowerOffset = 500;
    std::int32_t upperOffset = 800;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
};

class VisibilityMaps {
public:
    static constexpr std::int32_t PitchSteps = 8;
    static constexpr std::int32_t YawSteps = 32;
    static constexpr std::int32_t MaxDrawDistance = 90;
    static constexpr std::int32_t TileSide = 2 * MaxDrawDistance + 1;   // 181
    static constexpr std::int32_t PointSide = 2 * MaxDrawDistance + 3;  // 183
    static constexpr std::int32_t NearestDepth = 50;
    static constexpr std::int32_t HeightStep = 128;

    static VisibilityMaps& Instance();

    // Stores the parameters and forgets every computed entry. The draw
    // distance is clamped to 0..90, the range the maps hold.
    void reset(const VisibilityParameters& parameters, std::int32_t drawDistance);
    // Rebuilds for a new draw distance with the stored parameters, when
    // the maps were ever configured.
    void changeDrawDistance(std::int32_t drawDistance);
    // Forgets every entry; the parameters stay.
    void invalidate();
    bool configured() const { return m_configured; }
    const VisibilityParameters& parameters() const { return m_parameters; }
    std::int32_t drawDistance() const { return m_drawDistance; }

    // Tile offset (a, b) in 0..2D for pitch step 0..7 and yaw step 0..31;
    // false outside those ranges.
    bool isTileVisible(std::int32_t pitchStep, std::int32_t yawStep, std::int32_t a,
                       std::int32_t b);
    // Corner offset (c, d) in 0..2D + 2 for pitch step 0..8.
    bool isPointVisible(std::int32_t pitchStep, std::int32_t yawStep, std::int32_t c,
                        std::int32_t d);
    // (x, height, z) relative to the camera, pitch and yaw in 2048ths of a
    // turn.
    bool isPointOnScreen(std::int32_t x, std::int32_t height, std::int32_t z, std::int32_t pitch,
                         std::int32_t yaw) const;

    // Entries computed since the last reset.
    std::uint64_t computedTiles() const { return m_computedTiles; }
    std::uint64_t computedPoints() const { return m_computedPoints; }

private:
    // Each entry: 0 not computed, else 1 + visible.
    enum : std::uint8_t { NotComputed = 0, Hidden = 1, Shown = 2 };

    VisibilityMaps();
    // The rest of isPointOnScreen once the point is turned by the yaw.
    bool isProjectionOnScreen(std::int64_t rx, std::int64_t rz, std::int64_t height,
                              std::int64_t sinPitch, std::int64_t cosPitch) const;

    std::vector<std::uint8_t> m_tiles;
    std::vector<std::uint8_t> m_points;
    VisibilityParameters m_parameters;
    std::int32_t m_drawDistance = 0;
    std::int32_t m_farDistance = 0;
    bool m_configured = false;
    std::uint64_t m_computedTiles = 0;
    std::uint64_t m_computedPoints = 0;
};

}  // namespace mrth::tarnwick
