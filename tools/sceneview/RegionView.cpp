/*
 * Builds the sample region in a scene of its own and returns what one of the fixed cameras sees,
 * as pixels or as a PNG. The seed and the floor tint are process-wide, so they are saved, fixed
 * for the build and put back.
 */
#include "sceneview/RegionView.h"

#include "core/LcgRandom.h"
#include "pixtestcard/TestCard.h"
#include "regionminimap/RegionMinimap.h"
#include "sceneview/PictureSceneRenderer.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/TileBuilder.h"

namespace mrth::test {
namespace {

constexpr std::int32_t Tiles = 104;
// The floor tint steps with the shared generator: fixed here, so that the
// view does not depend on what ran before.
constexpr std::int32_t ViewSeed = 4242;

// Tile x and y, height above ground, pitch and yaw. The third has the steepest pitch of the range,
// 383, and three quarters of a turn, 1536 of 2048.
constexpr TileCamera SampleCameras[SampleViewCameras] = {
    {30, 4, 3000, 300, 0},
    {84, 6, 1400, 240, 0},
    {6, 70, 2000, 383, 1536},
};

}  // namespace

std::vector<std::uint32_t> SampleRegionViewPixels(int camera, std::int32_t width,
                                                  std::int32_t height) {
    if (camera < 0 || camera >= SampleViewCameras) return {};
    const std::int32_t seed = LcgSeed();
    const tarnwick::FloorTint tint = tarnwick::floorTint();
    SetLcgSeed(ViewSeed);
    tarnwick::floorTint() = tarnwick::FloorTint{};
    tarnwick::Scene scene(4, Tiles, Tiles, 40);
    const bool built = BuildSampleRegion(scene, SampleLocations::Place);
    // Restored before the result is looked at, so that a failed build leaves the shared state as
    // it was too.
    SetLcgSeed(seed);
    tarnwick::floorTint() = tint;
    if (!built) return {};
    std::vector<std::uint32_t> pixels =
        DrawSceneView(scene, PoseOver(scene, SampleCameras[camera]), width, height);
    // Comes after the drawing, so the location types keep their archives until the pixels are
    // finished.
    tarnwick::setLocTypeArchives(nullptr, nullptr, false);
    return pixels;
}

std::vector<std::uint8_t> SampleRegionViewPng() {
    constexpr std::int32_t Width = 512;
    constexpr std::int32_t Height = 334;
    const std::vector<std::uint32_t> pixels = SampleRegionViewPixels(0, Width, Height);
    if (pixels.empty()) return {};
    return ArgbPng(Width, Height, pixels);
}

}  // namespace mrth::test
