#include "sceneview/RegionView.h"

#include "pixtestcard/TestCard.h"
#include "regionminimap/RegionMinimap.h"
#include "sceneview/PictureSceneRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"

namespace mrth::test {

std::vector<std::uint32_t> DrawSceneView(tarnwick::Scene& scene, const ViewCameraPose& pose,
                                         std::int32_t width, std::int32_t height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    SharedArray<std::uint32_t> raster = SharedArray<std::uint32_t>::Make(count, 0u);
    tarnwick::SoftwareRasteriser3D rasteriser(raster, width, height);
    rasteriser.resetCentre();
    rasteriser.setDrawDistance(tarnwick::Scene::drawDistance());
    rasteriser.clearBlockColours();

    tarnwick::VisibilityParameters view;
    for (std::size_t p = 0; p < view.baseHeights.size(); ++p)
        view.baseHeights[p] = 400 + static_cast<std::int32_t>(p) * 100;
    view.viewportWidth = width;
    view.viewportHeight = height;
    scene.resetVisibilityMaps(view);
    scene.prepareDraw(pose.fineX, pose.height, pose.fineY, pose.pitch, pose.yaw, 0);
    PictureSceneRenderer renderer(rasteriser);
    scene.draw(renderer, pose.height, 3, 0);
    scene.drawDeferred(0);
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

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
