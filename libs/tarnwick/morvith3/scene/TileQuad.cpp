/*
 * Takes a ground cell from world units to viewport pixels. The two builders differ only in where
 * the origin and heights come from: both subtract the eye position held by the ground, then run
 * project, which takes the angles, centre and zoom from the camera. project overwrites the
 * relative positions with camera-space ones, so it must run once per quad. projectPoint does the
 * same sums for a single point and touches no quad.
 */
#include "tarnwick/morvith3/scene/TileQuad.h"

#include "tarnwick/morvith3/scene/SceneGround.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t CellSize = 128;
// Scaled by 65536 to compare with a depth before its shift.
constexpr std::int64_t NearPlaneFixed = std::int64_t{50} << 16;

// The builders fill height in this same corner order; changing one without the other puts heights
// on the wrong corners.
void placeCorners(TileQuad& quad, std::int32_t x0, std::int32_t z0) {
    const std::int32_t xs[4] = {x0, x0 + CellSize, x0 + CellSize, x0};
    const std::int32_t zs[4] = {z0, z0, z0 + CellSize, z0 + CellSize};
    for (int corner = 0; corner < 4; ++corner) {
        quad.x[corner] = xs[corner];
        quad.z[corner] = zs[corner];
    }
}

}  // namespace

TileQuad TileQuad::fromTile(const SceneGround& ground, std::int32_t plane, std::int32_t tileX,
                            std::int32_t tileY, const Camera& camera) {
    const SceneCamera eye = ground.camera();
    TileQuad quad;
    placeCorners(quad, tileX * CellSize - eye.x, tileY * CellSize - eye.y);
    quad.height[0] = ground.cornerHeight(plane, tileX, tileY) - eye.height;
    quad.height[1] = ground.cornerHeight(plane, tileX + 1, tileY) - eye.height;
    quad.height[2] = ground.cornerHeight(plane, tileX + 1, tileY + 1) - eye.height;
    quad.height[3] = ground.cornerHeight(plane, tileX, tileY + 1) - eye.height;
    quad.project(camera);
    return quad;
}

// fineX and fineY need not be multiples of 128, so corners may fall inside tiles, hence the
// interpolated heights.
TileQuad TileQuad::fromWorldCell(const SceneGround& ground, std::int32_t plane, std::int32_t fineX,
                                 std::int32_t fineY, const Camera& camera) {
    const SceneCamera eye = ground.camera();
    TileQuad quad;
    placeCorners(quad, fineX - eye.x, fineY - eye.y);
    quad.height[0] = ground.interpolatedHeight(plane, fineX, fineY) - eye.height;
    quad.height[1] = ground.interpolatedHeight(plane, fineX + CellSize, fineY) - eye.height;
    quad.height[2] =
        ground.interpolatedHeight(plane, fineX + CellSize, fineY + CellSize) - eye.height;
    quad.height[3] = ground.interpolatedHeight(plane, fineX, fineY + CellSize) - eye.height;
    quad.project(camera);
    return quad;
}

void TileQuad::project(const Camera& camera) {
    visible = false;
    for (int corner = 0; corner < 4; ++corner) {
        // Widened because a distance of 40000 times a factor of 65536 no longer fits 32 bits.
        const std::int64_t x0 = x[corner];
        const std::int64_t z0 = z[corner];
        const std::int64_t h0 = height[corner];
        // Yaw comes before pitch, and the shift rounds down: x0 = 0, z0 = 1000 with sinYaw 65535
        // and cosYaw 0 gives 999.
        const auto rotatedX =
            static_cast<std::int32_t>((z0 * camera.sinYaw + x0 * camera.cosYaw) >> 16);
        const auto rotatedZ =
            static_cast<std::int32_t>((z0 * camera.cosYaw - x0 * camera.sinYaw) >> 16);
        const std::int64_t depthFixed =
            std::int64_t{rotatedZ} * camera.cosPitch + h0 * camera.sinPitch;
        // Depth 50 passes and 49 hides the whole quad. Corners already done stay in camera space
        // while the others do not, so check visible before reading the positions.
        if (depthFixed < NearPlaneFixed) return;
        x[corner] = rotatedX;
        z[corner] = static_cast<std::int32_t>(depthFixed >> 16);
        height[corner] = static_cast<std::int32_t>(
            (h0 * camera.cosPitch - std::int64_t{rotatedZ} * camera.sinPitch) >> 16);
    }
    // Runs after every corner has passed the depth test, so the divisor is at least 50. With zoom
    // 512, x = 100 at depth 400 lands 128 pixels right of the centre.
    for (int corner = 0; corner < 4; ++corner) {
        screenX[corner] = camera.centreX + static_cast<std::int32_t>(std::int64_t{camera.zoom} *
                                                                     x[corner] / z[corner]);
        screenY[corner] = camera.centreY + static_cast<std::int32_t>(std::int64_t{camera.zoom} *
                                                                     height[corner] / z[corner]);
    }
    visible = true;
}

bool TileQuad::projectPoint(const Camera& camera, std::int64_t dx, std::int64_t dh, std::int64_t dz,
                            Point& point) {
    const std::int64_t x = (dz * camera.sinYaw + dx * camera.cosYaw) >> 16;
    const std::int64_t z = (dz * camera.cosYaw - dx * camera.sinYaw) >> 16;
    point.cameraY = static_cast<std::int32_t>((dh * camera.cosPitch - z * camera.sinPitch) >> 16);
    point.depth = static_cast<std::int32_t>((dh * camera.sinPitch + z * camera.cosPitch) >> 16);
    // On false, cameraY and depth are already written, but cameraX and the screen position keep
    // their old values.
    if (point.depth < NearPlaneFixed >> 16) return false;
    point.cameraX = static_cast<std::int32_t>(x);
    point.screenX =
        static_cast<std::int32_t>(std::int64_t{camera.zoom} * point.cameraX / point.depth) +
        camera.centreX;
    point.screenY =
        static_cast<std::int32_t>(std::int64_t{camera.zoom} * point.cameraY / point.depth) +
        camera.centreY;
    return true;
}

}  // namespace mrth::tarnwick
