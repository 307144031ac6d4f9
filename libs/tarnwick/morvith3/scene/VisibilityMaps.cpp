/*
 * Answers whether a tile, or a tile corner, can appear on screen for a stepped camera pitch and
 * yaw, and remembers in-range answers as one byte each. A tile query is settled by the corner
 * queries around it, which project sample heights through isProjectionOnScreen; isPointOnScreen
 * runs the same projection for free angles and stores nothing. Stored bytes depend on the
 * parameters and the draw distance, so reset writes those and clears both arrays. Until the first
 * reset the far distance is 0, below NearestDepth, so every query gives false.
 */
#include "tarnwick/morvith3/scene/VisibilityMaps.h"

#include <algorithm>
#include <cstring>

#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TrigTables.h"

namespace mrth::tarnwick {

namespace {

constexpr std::size_t TileEntries = static_cast<std::size_t>(VisibilityMaps::PitchSteps) *
                                    VisibilityMaps::YawSteps * VisibilityMaps::TileSide *
                                    VisibilityMaps::TileSide;
// One pitch step more than the tiles have, since a tile at step p also asks for corners at p + 1:
// 9 x 32 x 183 x 183 = 9,644,832 entries.
constexpr std::size_t PointEntries = static_cast<std::size_t>(VisibilityMaps::PitchSteps + 1) *
                                     VisibilityMaps::YawSteps * VisibilityMaps::PointSide *
                                     VisibilityMaps::PointSide;

// Row-major index with b varying fastest; callers check the ranges first. The stride is the full
// side whatever the draw distance, so the arrays keep their size. For tiles, (1, 2, 3, 4) gives
// ((1 * 32 + 2) * 181 + 3) * 181 + 4 = 1,114,421.
std::size_t mapIndex(std::int32_t pitchStep, std::int32_t yawStep, std::int32_t a, std::int32_t b,
                     std::int32_t side) {
    return ((static_cast<std::size_t>(pitchStep) * VisibilityMaps::YawSteps +
             static_cast<std::size_t>(yawStep)) *
                static_cast<std::size_t>(side) +
            static_cast<std::size_t>(a)) *
               static_cast<std::size_t>(side) +
           static_cast<std::size_t>(b);
}

}  // namespace

VisibilityMaps& VisibilityMaps::Instance() {
    static VisibilityMaps maps;
    return maps;
}

VisibilityMaps::VisibilityMaps()
    : m_tiles(TileEntries, NotComputed), m_points(PointEntries, NotComputed) {}

void VisibilityMaps::reset(const VisibilityParameters& parameters, std::int32_t drawDistance) {
    m_parameters = parameters;
    m_drawDistance = std::clamp(drawDistance, 0, MaxDrawDistance);
    m_farDistance = m_drawDistance * Rasteriser3D::DrawDistanceUnitsPerTile;
    m_configured = true;
    invalidate();
}

void VisibilityMaps::changeDrawDistance(std::int32_t drawDistance) {
    if (m_configured) reset(m_parameters, drawDistance);
}

void VisibilityMaps::invalidate() {
    std::memset(m_tiles.data(), NotComputed, m_tiles.size());
    std::memset(m_points.data(), NotComputed, m_points.size());
    m_computedTiles = 0;
    m_computedPoints = 0;
}

bool VisibilityMaps::isTileVisible(std::int32_t pitchStep, std::int32_t yawStep, std::int32_t a,
                                   std::int32_t b) {
    const std::int32_t span = 2 * m_drawDistance;
    if (pitchStep < 0 || pitchStep >= PitchSteps || yawStep < 0 || yawStep >= YawSteps || a < 0 ||
        a > span || b < 0 || b > span) {
        return false;
    }
    // This reference stays valid through the corner queries below: they write only m_points, and
    // neither vector is resized.
    std::uint8_t& entry = m_tiles[mapIndex(pitchStep, yawStep, a, b, TileSide)];
    if (entry != NotComputed) return entry == Shown;
    ++m_computedTiles;
    // The camera may stand anywhere between two steps, so both ends of the yaw and pitch intervals
    // are tried. Yaw wraps from 31 to 0; pitch + 1 reaches at most 8, which the corner map holds.
    const std::int32_t nextYaw = (yawStep + 1) % YawSteps;
    bool visible = false;
    // Corner offsets start one tile further out than tile offsets, so a + 0..2 spans one tile
    // either side of the tile's own origin. The largest, 2D + 2, is still in the corner range. The
    // first visible corner ends the search, leaving the others uncomputed.
    for (std::int32_t i = 0; i <= 2 && !visible; ++i) {
        for (std::int32_t j = 0; j <= 2 && !visible; ++j) {
            visible = isPointVisible(pitchStep, yawStep, a + i, b + j) ||
                      isPointVisible(pitchStep, nextYaw, a + i, b + j) ||
                      isPointVisible(pitchStep + 1, yawStep, a + i, b + j) ||
                      isPointVisible(pitchStep + 1, nextYaw, a + i, b + j);
        }
    }
    entry = visible ? Shown : Hidden;
    return visible;
}

bool VisibilityMaps::isPointVisible(std::int32_t pitchStep, std::int32_t yawStep, std::int32_t c,
                                    std::int32_t d) {
    const std::int32_t span = 2 * m_drawDistance + 2;
    if (pitchStep < 0 || pitchStep > PitchSteps || yawStep < 0 || yawStep >= YawSteps || c < 0 ||
        c > span || d < 0 || d > span) {
        return false;
    }
    std::uint8_t& entry = m_points[mapIndex(pitchStep, yawStep, c, d, PointSide)];
    if (entry != NotComputed) return entry == Shown;
    ++m_computedPoints;
    // Centres the offset on the camera focus: with a draw distance of 25, c = 26 gives 0 and c = 0
    // gives -3328.
    const std::int32_t x = (c - m_drawDistance - 1) * HeightStep;
    const std::int32_t z = (d - m_drawDistance - 1) * HeightStep;
    const std::int32_t base = m_parameters.baseHeights[static_cast<std::size_t>(pitchStep)];
    // isPointOnScreen over the heights, with what does not depend on the
    // height worked out once.
    const std::int32_t pitch = pitchStep * 32 + 128;
    const std::int32_t yaw = yawStep * 64;
    const std::int64_t sinPitch = sineTable()[pitch];
    const std::int64_t cosPitch = cosineTable()[pitch];
    const std::int64_t sinYaw = sineTable()[yaw];
    const std::int64_t cosYaw = cosineTable()[yaw];
    const std::int64_t rz = (z * cosYaw - x * sinYaw) >> 16;
    const std::int64_t rx = (x * cosYaw + z * sinYaw) >> 16;
    bool visible = false;
    // With the default offsets of 500 and 800 this tries up to eleven heights, from base - 500 to
    // base + 780.
    for (std::int32_t k = -m_parameters.lowerOffset; k <= m_parameters.upperOffset && !visible;
         k += HeightStep) {
        visible = isProjectionOnScreen(rx, rz, base + k, sinPitch, cosPitch);
    }
    entry = visible ? Shown : Hidden;
    return visible;
}

bool VisibilityMaps::isPointOnScreen(std::int32_t x, std::int32_t height, std::int32_t z,
                                     std::int32_t pitch, std::int32_t yaw) const {
    const std::int64_t sinPitch = sineTable()[pitch & TrigAngleMask];
    const std::int64_t cosPitch = cosineTable()[pitch & TrigAngleMask];
    const std::int64_t sinYaw = sineTable()[yaw & TrigAngleMask];
    const std::int64_t cosYaw = cosineTable()[yaw & TrigAngleMask];
    const std::int64_t rz = (z * cosYaw - x * sinYaw) >> 16;
    const std::int64_t rx = (x * cosYaw + z * sinYaw) >> 16;
    return isProjectionOnScreen(rx, rz, height, sinPitch, cosPitch);
}

bool VisibilityMaps::isProjectionOnScreen(std::int64_t rx, std::int64_t rz, std::int64_t height,
                                          std::int64_t sinPitch, std::int64_t cosPitch) const {
    const std::int64_t depth = (height * sinPitch + rz * cosPitch) >> 16;
    // Must come before the divisions below: it keeps the divisor at 50 or more.
    if (depth < NearestDepth || depth > m_farDistance) return false;
    const std::int64_t ry = (height * cosPitch - rz * sinPitch) >> 16;
    // Both borders count as on screen. With a width of 512, rx = 1000 at depth 500 gives 256 + 256
    // = 512, which passes.
    const std::int64_t screenX = m_parameters.viewportWidth / 2 + rx * 128 / depth;
    const std::int64_t screenY = m_parameters.viewportHeight / 2 + ry * 128 / depth;
    return screenX >= 0 && screenX <= m_parameters.viewportWidth && screenY >= 0 &&
           screenY <= m_parameters.viewportHeight;
}

}  // namespace mrth::tarnwick
