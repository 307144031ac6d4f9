// The trace region drawn into pixels by the software picture renderer: the
// middle of each tile's projected quad shows that tile's floor colour, the
// bridge over the lower floor included.
#include <gtest/gtest.h>

#include "scenetrace/TraceRegion.h"
#include "sceneview/PictureSceneRenderer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TileQuad.h"

namespace mrth::tarnwick {
namespace {

TEST(ScenePicture, EachTileShowsItsFloorColour) {
    Rasteriser3D::initTables();
    Rasteriser3D::buildHslPalette(0.8);
    test::TraceRegion region;
    constexpr std::int32_t Width = 512;
    constexpr std::int32_t Height = 334;
    test::ViewCameraPose pose;
    pose.fineX = 4 * 128 + 64;
    pose.fineY = test::TraceRegion::CameraFine;
    pose.height = test::TraceRegion::CameraHeight;
    pose.pitch = 383;
    const std::vector<std::uint32_t> pixels =
        test::DrawSceneView(region.scene(), pose, Width, Height);
    const SceneFrameState& frame = region.scene().frame();
    const TileQuad::Camera camera{
        frame.sinPitch, frame.cosPitch,           frame.sinYaw, frame.cosYaw, Width / 2,
        Height / 2,     Rasteriser3D::InitialZoom};
    struct Case {
        std::int32_t x, y, colour;
    };
    // Tiles ahead of a camera over (4, 6); the bridge hides the floor under
    // it.
    const Case cases[] = {
        {4, 8, 156}, {5, 8, 168},  {3, 9, 145},  {4, 10, 158},
        {6, 9, 181}, {2, 10, 134}, {1, 9, 7000},
    };
    for (const Case& c : cases) {
        const TileQuad quad = TileQuad::fromTile(region.scene(), 0, c.x, c.y, camera);
        ASSERT_TRUE(quad.visible) << c.x << ", " << c.y;
        const std::int32_t px =
            (quad.screenX[0] + quad.screenX[1] + quad.screenX[2] + quad.screenX[3]) / 4;
        const std::int32_t py =
            (quad.screenY[0] + quad.screenY[1] + quad.screenY[2] + quad.screenY[3]) / 4;
        ASSERT_TRUE(px >= 0 && px < Width && py >= 0 && py < Height)
            << c.x << ", " << c.y << " at " << px << ", " << py;
        EXPECT_EQ(pixels[static_cast<std::size_t>(py * Width + px)],
                  Rasteriser3D::getHslPalette()[c.colour])
            << c.x << ", " << c.y;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
