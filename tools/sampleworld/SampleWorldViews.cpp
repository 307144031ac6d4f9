#include "sampleworld/SampleWorldViews.h"

#include "sceneview/CacheRegion.h"
#include "sceneview/PictureSceneRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"

namespace mrth::test {
namespace {

struct VillageCamera {
    std::int32_t tileX;
    std::int32_t tileY;
    std::int32_t aboveGround;
    std::int32_t pitch;
    std::int32_t yaw;
};

// North from the road at the house, and north-east over the pond to the
// well.
constexpr VillageCamera Cameras[SampleWorldViewCameras] = {
    {52, 41, 1500, 235, 0},
    {28, 24, 2400, 250, 1900},
};

}  // namespace

std::vector<std::uint32_t> SampleWorldViewPixels(CacheRegion& region, int camera,
                                                 std::int32_t width, std::int32_t height) {
    if (camera < 0 || camera >= SampleWorldViewCameras) return {};
    const VillageCamera& c = Cameras[camera];
    ViewCameraPose pose;
    pose.fineX = c.tileX * 128 + 64;
    pose.fineY = c.tileY * 128 + 64;
    pose.height = region.scene().getInterpolatedHeight(0, pose.fineX, pose.fineY) - c.aboveGround;
    pose.pitch = c.pitch;
    pose.yaw = c.yaw;
    return DrawSceneView(region.scene(), pose, width, height);
}

}  // namespace mrth::test
