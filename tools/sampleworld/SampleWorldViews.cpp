#include "sampleworld/SampleWorldViews.h"

#include "sampleworld/SampleWorld.h"
#include "sceneview/CacheRegion.h"
#include "sceneview/PictureSceneRenderer.h"

namespace mrth::test {
namespace {

// North from the road at the house, and north-east over the pond to the
// well.
constexpr TileCamera Cameras[SampleWorldViewCameras] = {
    {52, 41, 1500, 235, 0},
    {28, 24, 2400, 250, 1900},
};

}  // namespace

std::unique_ptr<CacheRegion> BuildSampleWorldRegion(std::string& error) {
    SampleCache cache;
    if (!BuildSampleWorldCache(cache, error)) return nullptr;
    return CacheRegion::Build(cache, error);
}

std::vector<std::uint32_t> SampleWorldViewPixels(CacheRegion& region, int camera,
                                                 std::int32_t width, std::int32_t height) {
    if (camera < 0 || camera >= SampleWorldViewCameras) return {};
    return DrawSceneView(region.scene(), PoseOver(region.scene(), Cameras[camera]), width, height);
}

}  // namespace mrth::test
