// The scene's visibility questions (through the process-wide maps), the
// frame state, the occluders activated each frame and the occlusion tests.
#include <algorithm>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {

namespace {

// Decides what the camera can see and what walls and floors hide from it. prepareDraw stores the
// clamped camera in m_frame, and updateOccluders reads that to choose the occluders near the view
// and work out how their shadows widen with distance. isPointOccluded tests one point against
// those shadows, and the tile, wall, decoration and object tests combine several such points. Tile
// results are cached in m_occlusionStamps under the frame number, so prepareDraw and then
// updateOccluders must run before the first test of a frame. Heights grow downwards: a smaller
// number is higher up.
constexpr std::int32_t TileUnits = 128;
constexpr std::int32_t MinPitch = 128;
constexpr std::int32_t MaxPitch = 383;
constexpr std::int32_t PitchStepUnits = 32;
constexpr std::int32_t YawStepUnits = 64;
// An upright occluder this close to the camera's plane is seen edge-on.
constexpr std::int32_t EdgeOnUnits = 32;
// A floor occluder must lie this far below the camera to hide anything.
constexpr std::int32_t FloorBelowUnits = 128;

// (slope × distance) >> 8 with the product formed wide.
std::int32_t alongSlope(std::int32_t slope, std::int32_t distance) {
    return static_cast<std::int32_t>((std::int64_t{slope} * distance) >> 8);
}

// Gives a slope in 1/256 units, which alongSlope multiplies back out. A rise of 64 over a run of
// 128 gives 128, and over a distance of 256 that is 128 again. The run must not be 0;
// updateOccluders sees to that by skipping occluders too near the camera's plane.
std::int32_t slopeOver(std::int32_t rise, std::int32_t run) {
    return static_cast<std::int32_t>(std::int64_t{rise} * 256 / run);
}

}  // namespace

// Takes the three y values before the three x values. After a quick bounding-box rejection, each
// cross product tells on which side of one edge the point lies; it is inside when no two of them
// have opposite signs. Points on an edge or corner count as inside. The products are formed in 64
// bits so that large coordinates do not overflow.
bool isPointInTriangle(std::int32_t x, std::int32_t y, std::int32_t y1, std::int32_t y2,
                       std::int32_t y3, std::int32_t x1, std::int32_t x2, std::int32_t x3) {
    if ((y < y1 && y < y2 && y < y3) || (y > y1 && y > y2 && y > y3) ||
        (x < x1 && x < x2 && x < x3) || (x > x1 && x > x2 && x > x3)) {
        return false;
    }
    const std::int64_t e1 = std::int64_t{y - y1} * (x2 - x1) - std::int64_t{y2 - y1} * (x - x1);
    const std::int64_t e2 = std::int64_t{y - y2} * (x3 - x2) - std::int64_t{y3 - y2} * (x - x2);
    const std::int64_t e3 = std::int64_t{y - y3} * (x1 - x3) - std::int64_t{x - x3} * (y1 - y3);
    // On the line through the first edge the other two signs decide: they must not oppose each
    // other, and a zero e2 as well puts the point on the corner both edges share.
    if (e1 == 0) return e2 == 0 || (e2 < 0 && e3 <= 0) || (e2 > 0 && e3 >= 0);
    if (e1 > 0) return e2 >= 0 && e3 >= 0;
    return e2 <= 0 && e3 <= 0;
}

// The maps are shared by the whole process, so a reset through one scene also changes what
// isTileVisible answers in another.
void Scene::resetVisibilityMaps(const VisibilityParameters& parameters) {
    ++m_changes;
    VisibilityMaps::Instance().reset(parameters, drawDistance());
}

// Fills m_frame, which the other methods here read, and makes room for the occlusion stamps.
// Out-of-range positions and pitches are clamped rather than refused.
void Scene::prepareDraw(std::int32_t x, std::int32_t height, std::int32_t y, std::int32_t pitch,
                        std::int32_t yaw, std::int32_t plane) {
    m_drawnTags.clear();
    m_drawnTags.reserve(DrawnTagsReserved);
    // The inner max keeps the upper bound from falling to -1 on a map of width 0, where std::clamp
    // would have its bounds reversed.
    x = std::clamp(x, 0, std::max(m_width * TileUnits - 1, 0));
    y = std::clamp(y, 0, std::max(m_height * TileUnits - 1, 0));
    pitch = std::clamp(pitch, MinPitch, MaxPitch);
    // The camera keeps its yaw in range; the mask keeps the table reads in
    // it whatever a caller passes.
    yaw &= TrigAngleMask;

    SceneFrameState& frame = m_frame;
    // The counter wraps to 1 and not to 0, because stamps hold plus or minus this number and a
    // fresh stamp of 0 must match neither.
    frame.frameCounter = frame.frameCounter == INT32_MAX ? 1 : frame.frameCounter + 1;
    frame.cameraX = x;
    frame.cameraY = y;
    frame.cameraHeight = height;
    frame.sinPitch = sineTable()[pitch];
    frame.cosPitch = cosineTable()[pitch];
    frame.sinYaw = sineTable()[yaw];
    frame.cosYaw = cosineTable()[yaw];
    frame.cameraPlane = plane;
    // The clamped pitch gives steps 0 to 7: 128 gives 0, and 383 gives 255 / 32 = 7.
    frame.pitchStep = (pitch - MinPitch) / PitchStepUnits;
    frame.yawStep = yaw / YawStepUnits;
    frame.cameraTileX = x / TileUnits;
    frame.cameraTileY = y / TileUnits;
    // The drawn area is cut off at the map's borders. With a draw distance of 25, a camera on tile
    // 5 starts at 0 instead of -20.
    frame.startX = std::max(frame.cameraTileX - drawDistance(), 0);
    frame.endX = std::min(frame.cameraTileX + drawDistance(), m_width);
    frame.startY = std::max(frame.cameraTileY - drawDistance(), 0);
    frame.endY = std::min(frame.cameraTileY + drawDistance(), m_height);

    // One more entry than there are tiles on each axis, as occlusionStamp accepts x equal to
    // m_width and y equal to m_height. Stamps of earlier frames need no clearing, because they
    // carry a different number.
    const std::size_t stamps = static_cast<std::size_t>(m_planes) *
                               static_cast<std::size_t>(m_width + 1) *
                               static_cast<std::size_t>(m_height + 1);
    if (m_occlusionStamps.size() != stamps) m_occlusionStamps.assign(stamps, 0);
}

// a and b are tile offsets from the camera shifted by the draw distance d, so the camera's own
// tile is (d, d) and the values updateOccluders passes run from 0 to 2 * d.
bool Scene::isTileVisible(std::int32_t a, std::int32_t b) const {
    return VisibilityMaps::Instance().isTileVisible(m_frame.pitchStep, m_frame.yawStep, a, b);
}

// Rebuilds the active list from the occluders of the camera's plane. One is taken when at least
// one of its tiles is visible and the camera is far enough from its surface.
void Scene::updateOccluders() {
    m_activeOccluders.clear();
    m_activeOccluders.reserve(MaxActiveOccluders);
    const std::int32_t plane = m_frame.cameraPlane;
    // Leaves the list empty for a plane without occluders, so isPointOccluded then answers false.
    if (plane < 0 || plane >= static_cast<std::int32_t>(m_occluders.size())) return;
    const std::int32_t d = drawDistance();
    const std::int32_t span = 2 * d;
    const std::int32_t tileX = m_frame.cameraTileX;
    const std::int32_t tileY = m_frame.cameraTileY;
    const std::int32_t cameraX = m_frame.cameraX;
    const std::int32_t cameraY = m_frame.cameraY;
    const std::int32_t cameraHeight = m_frame.cameraHeight;

    for (const Occluder& occluder : m_occluders[static_cast<std::size_t>(plane)]) {
        // Once the list is full, the remaining occluders are dropped in stored order, not by
        // distance or size.
        if (static_cast<std::int32_t>(m_activeOccluders.size()) >= MaxActiveOccluders) break;
        ActiveOccluder active;
        active.minX = occluder.minX;
        active.maxX = occluder.maxX;
        active.minY = occluder.minY;
        active.maxY = occluder.maxY;
        active.top = occluder.top;
        active.bottom = occluder.bottom;
        if (occluder.type == OccluderWallAlongY || occluder.type == OccluderWallAlongX) {
            const bool alongY = occluder.type == OccluderWallAlongY;
            // The fixed offset across the wall and the range scanned along it.
            const std::int32_t fixed =
                alongY ? occluder.minTileX - tileX + d : occluder.minTileY - tileY + d;
            // With d 25 and the camera on tile 50, a wall at tile 60 gets offset 35 and is kept;
            // one at tile 80 gets 55, beyond the span of 50, and is skipped.
            if (fixed < 0 || fixed > span) continue;
            const std::int32_t from =
                std::max((alongY ? occluder.minTileY - tileY : occluder.minTileX - tileX) + d, 0);
            const std::int32_t to = std::min(
                (alongY ? occluder.maxTileY - tileY : occluder.maxTileX - tileX) + d, span);
            bool seen = false;
            // One visible tile along the wall is enough. If clipping leaves to below from, the
            // loop does not run and the wall counts as unseen.
            for (std::int32_t along = from; along <= to && !seen; ++along) {
                seen = alongY ? isTileVisible(fixed, along) : isTileVisible(along, fixed);
            }
            if (!seen) continue;
            // The signed distance across the wall. Its sign tells the camera's side, and so which
            // side is hidden: a camera at higher X hides points at lower X. Its size becomes the
            // run of the slopes, so small values, 0 among them, must be skipped first.
            std::int32_t r = alongY ? cameraX - occluder.minX : cameraY - occluder.minY;
            if (r >= -EdgeOnUnits && r <= EdgeOnUnits) continue;
            if (alongY) {
                active.mode =
                    r > EdgeOnUnits ? ActiveOccluder::BeyondLowerX : ActiveOccluder::BeyondHigherX;
            } else {
                active.mode =
                    r > EdgeOnUnits ? ActiveOccluder::BeyondLowerY : ActiveOccluder::BeyondHigherY;
            }
            if (r < 0) r = -r;
            if (alongY) {
                // How far each end of the shadow shifts per unit behind the wall, along the ray
                // from the camera through that end. With the camera at y 1000, minY 1128 and r
                // 128, the slope is 256; 256 units behind the wall the lower bound is 1128 + 256 =
                // 1384.
                active.minYSlope = slopeOver(occluder.minY - cameraY, r);
                active.maxYSlope = slopeOver(occluder.maxY - cameraY, r);
            } else {
                active.minXSlope = slopeOver(occluder.minX - cameraX, r);
                active.maxXSlope = slopeOver(occluder.maxX - cameraX, r);
            }
            active.topSlope = slopeOver(occluder.top - cameraHeight, r);
            active.bottomSlope = slopeOver(occluder.bottom - cameraHeight, r);
            m_activeOccluders.push_back(active);
        } else if (occluder.type == OccluderFloor) {
            // Positive when the floor is lower than the camera. It serves as the run for all four
            // slopes, and the check below keeps it above 0.
            const std::int32_t below = occluder.top - cameraHeight;
            if (below <= FloorBelowUnits) continue;
            const std::int32_t fromA = std::max(occluder.minTileX - tileX + d, 0);
            const std::int32_t toA = std::min(occluder.maxTileX - tileX + d, span);
            const std::int32_t fromB = std::max(occluder.minTileY - tileY + d, 0);
            const std::int32_t toB = std::min(occluder.maxTileY - tileY + d, span);
            bool seen = false;
            for (std::int32_t a = fromA; a <= toA && !seen; ++a) {
                for (std::int32_t b = fromB; b <= toB && !seen; ++b) seen = isTileVisible(a, b);
            }
            if (!seen) continue;
            active.mode = ActiveOccluder::BelowFloor;
            active.minXSlope = slopeOver(occluder.minX - cameraX, below);
            active.maxXSlope = slopeOver(occluder.maxX - cameraX, below);
            active.minYSlope = slopeOver(occluder.minY - cameraY, below);
            active.maxYSlope = slopeOver(occluder.maxY - cameraY, below);
            m_activeOccluders.push_back(active);
        }
    }
}

// True when a single active occluder hides the point; partial cover by two of them does not add
// up. The argument z is the map's y axis. For each occluder, the distance behind its surface
// widens or shifts its edges by the stored slopes, and the point must lie within them. A point on
// the surface itself has distance 0 and is not hidden by it. Each call is counted in
// m_pointOcclusionTests.
bool Scene::isPointOccluded(std::int32_t x, std::int32_t height, std::int32_t z) const {
    ++m_pointOcclusionTests;
    for (const ActiveOccluder& o : m_activeOccluders) {
        std::int32_t distance = 0;
        switch (o.mode) {
            case ActiveOccluder::BeyondLowerX:
            case ActiveOccluder::BeyondHigherX:
                distance = o.mode == ActiveOccluder::BeyondLowerX ? o.minX - x : x - o.minX;
                // The point must be no higher than the shadow's upper edge, hence >= top, and no
                // lower than its lower edge, hence <= bottom.
                if (distance > 0 && z >= o.minY + alongSlope(o.minYSlope, distance) &&
                    z <= o.maxY + alongSlope(o.maxYSlope, distance) &&
                    height >= o.top + alongSlope(o.topSlope, distance) &&
                    height <= o.bottom + alongSlope(o.bottomSlope, distance)) {
                    return true;
                }
                break;
            case ActiveOccluder::BeyondLowerY:
            case ActiveOccluder::BeyondHigherY:
                distance = o.mode == ActiveOccluder::BeyondLowerY ? o.minY - z : z - o.minY;
                if (distance > 0 && x >= o.minX + alongSlope(o.minXSlope, distance) &&
                    x <= o.maxX + alongSlope(o.maxXSlope, distance) &&
                    height >= o.top + alongSlope(o.topSlope, distance) &&
                    height <= o.bottom + alongSlope(o.bottomSlope, distance)) {
                    return true;
                }
                break;
            case ActiveOccluder::BelowFloor:
                // A floor hides what lies below it, so depth takes the place of horizontal
                // distance and the bounds are checked on x and z alone.
                distance = height - o.top;
                if (distance > 0 && x >= o.minX + alongSlope(o.minXSlope, distance) &&
                    x <= o.maxX + alongSlope(o.maxXSlope, distance) &&
                    z >= o.minY + alongSlope(o.minYSlope, distance) &&
                    z <= o.maxY + alongSlope(o.maxYSlope, distance)) {
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

// Gives 0 outside the height map or before it is allocated, so callers may ask for the x + 1 and y
// + 1 corners at the border without a check of their own.
std::int32_t Scene::cornerHeight(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    const PlaneMap<std::int32_t>& heights = *m_heights;
    if (!heights.allocated() || !heights.contains(plane, x, y)) return 0;
    return heights.get(plane, x, y);
}

// Stamps are laid out by plane, then x, then y. On a map of 104 by 104, plane 1, x 2, y 3 is (105
// + 2) * 105 + 3 = 11238. The result is null outside the map and also while the vector has not
// been sized by prepareDraw.
std::int32_t* Scene::occlusionStamp(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (plane < 0 || plane >= m_planes || x < 0 || x > m_width || y < 0 || y > m_height) {
        return nullptr;
    }
    const std::size_t index =
        (static_cast<std::size_t>(plane) * (m_width + 1) + static_cast<std::size_t>(x)) *
            static_cast<std::size_t>(m_height + 1) +
        static_cast<std::size_t>(y);
    return index < m_occlusionStamps.size() ? &m_occlusionStamps[index] : nullptr;
}

// A tile is hidden when four ground points just inside its corners all are. The result is stored
// as the frame number for hidden and its negative for visible, so later calls in the frame skip
// the point tests. Changing the active occluders within a frame would leave these answers stale. A
// tile without a stamp counts as visible.
bool Scene::isTileOccluded(std::int32_t plane, std::int32_t x, std::int32_t y) {
    std::int32_t* stamp = occlusionStamp(plane, x, y);
    if (!stamp) return false;
    const std::int32_t frame = m_frame.frameCounter;
    if (*stamp == frame) return true;
    if (*stamp == -frame) return false;
    const std::int32_t fx = x * TileUnits;
    const std::int32_t fy = y * TileUnits;
    const bool hidden = isPointOccluded(fx + 1, cornerHeight(plane, x, y), fy + 1) &&
                        isPointOccluded(fx + 127, cornerHeight(plane, x + 1, y), fy + 1) &&
                        isPointOccluded(fx + 127, cornerHeight(plane, x + 1, y + 1), fy + 127) &&
                        isPointOccluded(fx + 1, cornerHeight(plane, x, y + 1), fy + 127);
    *stamp = hidden ? frame : -frame;
    return hidden;
}

// A wall can only be hidden if the ground of its tile is. Orientations 1, 2, 4 and 8 are straight
// walls on the low x, high y, high x and low y edge; 16 to 128 are corner pieces. The test heights
// all start from the tile's low corner, even on sloping ground.
bool Scene::isWallOccluded(std::int32_t plane, std::int32_t x, std::int32_t y,
                           std::int32_t orientation) {
    if (!isTileOccluded(plane, x, y)) return false;
    const std::int32_t fx = x * TileUnits;
    const std::int32_t fy = y * TileUnits;
    const std::int32_t h = cornerHeight(plane, x, y);
    const std::int32_t low = h - 1;
    const std::int32_t middle = h - 121;
    const std::int32_t top = h - 231;
    // A straight wall: the two ends of its edge at the heights that show.
    const auto edge = [&](bool facing, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2) {
        // Facing walls have their lower parts tested as well as the top. For orientation 1 on a
        // tile starting at x 1280, a camera at 1200 is facing, while from 1400 only the top ends
        // count.
        if (facing) {
            if (!isPointOccluded(x1, low, y1) || !isPointOccluded(x2, low, y2)) return false;
            if (plane >= 1 &&
                (!isPointOccluded(x1, middle, y1) || !isPointOccluded(x2, middle, y2))) {
                return false;
            }
        }
        return isPointOccluded(x1, top, y1) && isPointOccluded(x2, top, y2);
    };
    switch (orientation) {
        case 1:
            return edge(m_frame.cameraX < fx, fx, fy, fx, fy + 128);
        case 2:
            return edge(fy < m_frame.cameraY, fx, fy + 128, fx + 128, fy + 128);
        case 4:
            return edge(fx < m_frame.cameraX, fx + 128, fy, fx + 128, fy + 128);
        case 8:
            return edge(m_frame.cameraY < fy, fx, fy, fx + 128, fy);
        default:
            break;
    }
    // A corner piece needs a point high over the tile's centre hidden, then the top at its own
    // corner. For an orientation not listed, the centre alone decides.
    if (!isPointOccluded(fx + 64, h - 239, fy + 64)) return false;
    switch (orientation) {
        case 16:
            return isPointOccluded(fx, top, fy + 128);
        case 32:
            return isPointOccluded(fx + 128, top, fy + 128);
        case 64:
            return isPointOccluded(fx + 128, top, fy);
        case 128:
            return isPointOccluded(fx, top, fy);
        default:
            return true;
    }
}

// Tests the same four points as isTileOccluded, but lifted by raise, which is subtracted because
// smaller heights are higher up. The result is not cached.
bool Scene::areTilePointsOccluded(std::int32_t plane, std::int32_t x, std::int32_t y,
                                  std::int32_t raise) {
    const std::int32_t fx = x * TileUnits;
    const std::int32_t fy = y * TileUnits;
    return isPointOccluded(fx + 1, cornerHeight(plane, x, y) - raise, fy + 1) &&
           isPointOccluded(fx + 127, cornerHeight(plane, x + 1, y) - raise, fy + 1) &&
           isPointOccluded(fx + 127, cornerHeight(plane, x + 1, y + 1) - raise, fy + 127) &&
           isPointOccluded(fx + 1, cornerHeight(plane, x, y + 1) - raise, fy + 127);
}

// The cached ground test comes first and often saves the four raised ones. Both must pass, as a
// model may stick out above whatever hides its tile.
bool Scene::isWallDecorationOccluded(std::int32_t plane, std::int32_t x, std::int32_t y,
                                     std::int32_t modelHeight) {
    return isTileOccluded(plane, x, y) && areTilePointsOccluded(plane, x, y, modelHeight);
}

// A single-tile object is tested like a wall decoration. A larger one is visible as soon as a tile
// of its span carries this frame's visible stamp, so the outcome depends on which tiles were
// tested before; otherwise four raised points decide.
bool Scene::isGameObjectOccluded(std::int32_t plane, std::int32_t minX, std::int32_t maxX,
                                 std::int32_t minY, std::int32_t maxY, std::int32_t modelHeight) {
    if (minX == maxX && minY == maxY) {
        return isWallDecorationOccluded(plane, minX, minY, modelHeight);
    }
    // Only what this frame already found visible counts; untested tiles are
    // not tested here.
    const std::int32_t seen = -m_frame.frameCounter;
    for (std::int32_t x = minX; x <= maxX; ++x) {
        for (std::int32_t y = minY; y <= maxY; ++y) {
            const std::int32_t* stamp = occlusionStamp(plane, x, y);
            if (stamp && *stamp == seen) return false;
        }
    }
    // One height serves all four points, taken from the span's low corner and lifted by the
    // model's height.
    const std::int32_t h = cornerHeight(plane, minX, minY) - modelHeight;
    const std::int32_t left = minX * TileUnits + 1;
    const std::int32_t right = maxX * TileUnits - 1;
    const std::int32_t near = minY * TileUnits + 2;
    const std::int32_t far = maxY * TileUnits - 1;
    return isPointOccluded(left, h, near) && isPointOccluded(right, h, near) &&
           isPointOccluded(left, h, far) && isPointOccluded(right, h, far);
}

// Returns -1 outside the map and also on its last row and column of tiles. Elsewhere the tile is
// split into two triangles along the diagonal from its low corner to its high one, and the height
// is blended from the three corners of the triangle that holds the point.
std::int32_t Scene::getInterpolatedHeight(std::int32_t plane, std::int32_t x,
                                          std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width * TileUnits - TileUnits ||
        y >= m_height * TileUnits - TileUnits) {
        return -1;
    }
    const std::int32_t tx = x / TileUnits;
    const std::int32_t ty = y / TileUnits;
    const float u = static_cast<float>(x - TileUnits * tx) / 128.0f;
    const float v = static_cast<float>(y - TileUnits * ty) / 128.0f;
    const float sw = static_cast<float>(cornerHeight(plane, tx, ty));
    const float se = static_cast<float>(cornerHeight(plane, tx + 1, ty));
    const float ne = static_cast<float>(cornerHeight(plane, tx + 1, ty + 1));
    const float nw = static_cast<float>(cornerHeight(plane, tx, ty + 1));
    const std::int32_t left = TileUnits * tx;
    const std::int32_t right = left + TileUnits;
    const std::int32_t bottom = TileUnits * ty;
    const std::int32_t top = bottom + TileUnits;
    // The arguments name the high corner, the high-x corner and the low corner. The weights add up
    // to 1: at u 0.5 and v 0.25, with sw -100, se -200 and ne -300, the height is -75 - 50 - 50 =
    // -175. On the diagonal u equals v, the middle term vanishes and both formulas agree, so there
    // is no step between the triangles.
    const float height = isPointInTriangle(x, y, top, bottom, bottom, right, right, left)
                             ? ne * v + se * (u - v) + sw * (1.0f - u)
                             : sw * (1.0f - v) + ne * u + nw * (v - u);
    return static_cast<std::int32_t>(height);
}

}  // namespace mrth::tarnwick
