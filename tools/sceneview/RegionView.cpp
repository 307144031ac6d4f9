#include "sceneview/RegionView.h"

#include "pixtestcard/TestCard.h"
#include "regionminimap/RegionMinimap.h"
#include "sceneview/PictureSceneRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"

namespace mrth::test {

std::vector<std::uint8_t> SampleRegionViewPng() {
    constexpr std::int32_t Tiles = 104;
    constexpr std::int32_t Width = 512;
    constexpr std::int32_t Height = 334;
    tarnwick::Scene scene(4, Tiles, Tiles, 40);
    if (!BuildSampleRegion(scene)) return {};
    ViewCameraPose pose;
    pose.fineX = 52 * 128;
    pose.fineY = 30 * 128;
    pose.height = scene.getInterpolatedHeight(0, pose.fineX, pose.fineY) - 2400;
    pose.pitch = 383;
    pose.yaw = 0;
    return ArgbPng(Width, Height, DrawSceneView(scene, pose, Width, Height));
}

}  // namespace mrth::test
