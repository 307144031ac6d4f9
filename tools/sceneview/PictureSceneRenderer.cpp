/*
 * Paints a scene's floors into a software raster and offers one call that gives a whole view as
 * pixels. DrawSceneView sets up the raster, the rasteriser and the visibility maps, then lets the
 * scene call back into the renderer, whose two floor methods project corners, skip hidden
 * triangles and fill the rest. Those methods read the projection's centre and zoom from the
 * rasteriser, which the model renderer shares, so it has to be set up before the scene draws.
 * PoseOver turns a camera given in tiles into the fine units the view needs.
 */
#include "sceneview/PictureSceneRenderer.h"

#include <algorithm>
#include <array>

#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TileModel.h"
#include "tarnwick/morvith3/scene/TileQuad.h"

namespace mrth::test {
namespace {

using tarnwick::Scene;

// A texture to draw the floor with: only while a texture provider is
// installed (else the floor keeps its colours).
bool Textured(std::int32_t texture) {
    return texture >= 0 && tarnwick::Rasteriser3D::getTextureProvider() != nullptr;
}

// The sign of the cross product of the edges from point 0, true for points that run clockwise on
// screen, where y grows downward: (0,0), (10,0), (0,10) gives 10 x 10 - 0 = 100. Points on one
// line give 0 and count as not facing. The products are taken in 64 bits because far-off screen
// positions could overflow 32.
bool facesViewer(const std::int32_t (&sx)[3], const std::int32_t (&sy)[3]) {
    const std::int64_t ax = sx[0], ay = sy[0];
    return (std::int64_t{sy[2]} - ay) * (std::int64_t{sx[1]} - ax) -
               (std::int64_t{sy[1]} - ay) * (std::int64_t{sx[2]} - ax) >
           0;
}

}  // namespace

void PictureSceneRenderer::drawTilePaint(tarnwick::Scene& scene, std::int32_t plane,
                                         std::int32_t sinPitch, std::int32_t cosPitch,
                                         std::int32_t sinYaw, std::int32_t cosYaw,
                                         std::int32_t tileX, std::int32_t tileY,
                                         std::int32_t texture, std::int32_t colour0,
                                         std::int32_t colour1, std::int32_t colour2,
                                         std::int32_t colour3, std::int32_t) {
    tarnwick::SoftwareRasteriser3D& r = *m_rasteriser;
    const tarnwick::TileQuad quad = tarnwick::TileQuad::fromTile(
        scene, plane, tileX, tileY,
        {sinPitch, cosPitch, sinYaw, cosYaw, r.m_centreX, r.m_centreY, r.m_zoom});
    // Without a usable projection the whole tile is left out, not just one half.
    if (!quad.visible) return;
    const std::int32_t colours[4] = {colour0, colour1, colour2, colour3};
    // The rasteriser is shared with the models, so an alpha left by an earlier draw must not carry
    // over to the floor.
    r.m_alpha = 0;
    // Corners run SW, SE, NE, NW as 0..3, so the halves are NE, NW, SE and SW, SE, NW, sharing the
    // diagonal from SE to NW.
    for (const auto& corners : {std::array<int, 3>{2, 3, 1}, std::array<int, 3>{0, 1, 3}}) {
        const auto [a, b, c] = corners;
        const std::int32_t sx[3] = {quad.screenX[a], quad.screenX[b], quad.screenX[c]};
        const std::int32_t sy[3] = {quad.screenY[a], quad.screenY[b], quad.screenY[c]};
        // The first two points are swapped because the halves are listed anticlockwise while the
        // test wants clockwise. The hidden mark is looked for on the half's first corner only, NE
        // or SW, so one half can be hidden while the other is drawn.
        if (!facesViewer({sx[1], sx[0], sx[2]}, {sy[1], sy[0], sy[2]}) ||
            colours[a] == Scene::HiddenColour) {
            continue;
        }
        r.checkClipping(sx[0], sx[1], sx[2]);
        if (Textured(texture)) {
            // Mapped from the south-west corner, east and north.
            r.fillTexturedTriangle(sy[0], sy[1], sy[2], sx[0], sx[1], sx[2], colours[a],
                                   colours[b], colours[c], quad.x[0], quad.x[1], quad.x[3],
                                   quad.height[0], quad.height[1], quad.height[3], quad.z[0],
                                   quad.z[1], quad.z[3], texture);
        } else {
            r.fillGouraudTriangle(sy[0], sy[1], sy[2], sx[0], sx[1], sx[2], colours[a],
                                  colours[b], colours[c]);
        }
    }
}

void PictureSceneRenderer::drawTileModel(tarnwick::Scene& scene, const tarnwick::TileModel& tile,
                                         std::int32_t, std::int32_t sinPitch, std::int32_t cosPitch,
                                         std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t,
                                         std::int32_t) {
    constexpr std::size_t MaxVertices = 6;
    const std::size_t vertices = tile.m_vertexX.size();
    // The arrays below are of fixed size, so a model with more vertices is not drawn at all.
    if (vertices > MaxVertices) return;
    tarnwick::SoftwareRasteriser3D& r = *m_rasteriser;
    const tarnwick::SceneCamera eye = scene.camera();
    std::int32_t sx[MaxVertices];
    std::int32_t sy[MaxVertices];
    tarnwick::TileQuad::Point points[MaxVertices];
    const tarnwick::TileQuad::Camera camera{sinPitch,    cosPitch,    sinYaw,  cosYaw,
                                            r.m_centreX, r.m_centreY, r.m_zoom};
    for (std::size_t i = 0; i < vertices; ++i) {
        tarnwick::TileQuad::Point point;
        // Vertices are made relative to the camera before they are projected; the model's z runs
        // along the scene's y. One vertex that does not project drops the whole tile, as its
        // triangles would lack a corner.
        if (!tarnwick::TileQuad::projectPoint(camera, tile.m_vertexX[i] - eye.x,
                                              tile.m_vertexHeight[i] - eye.height,
                                              tile.m_vertexZ[i] - eye.y, point)) {
            return;
        }
        sx[i] = point.screenX;
        sy[i] = point.screenY;
        points[i] = point;
    }
    r.m_alpha = 0;
    // The shortest of the six arrays sets the count, so that no index below runs past an end.
    const std::size_t triangles =
        std::min({tile.m_triangleA.size(), tile.m_triangleB.size(), tile.m_triangleC.size(),
                  tile.m_colourA.size(), tile.m_colourB.size(), tile.m_colourC.size()});
    for (std::size_t t = 0; t < triangles; ++t) {
        const auto a = static_cast<std::size_t>(tile.m_triangleA[t]);
        const auto b = static_cast<std::size_t>(tile.m_triangleB[t]);
        const auto c = static_cast<std::size_t>(tile.m_triangleC[t]);
        // A negative index becomes a huge value in the cast above, so this one test covers both
        // ends.
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        if (tile.m_colourA[t] == Scene::HiddenColour) continue;
        r.checkClipping(sx[a], sx[b], sx[c]);
        const std::int32_t texture =
            t < tile.m_triangleTexture.size() ? tile.m_triangleTexture[t] : -1;
        // Four vertices are needed because the mapping reads points[3].
        if (Textured(texture) && vertices >= 4) {
            // Every shape's first four vertices are the tile's corners from
            // the south-west round: mapped as the flat floors are.
            const tarnwick::TileQuad::Point& p = points[0];
            const tarnwick::TileQuad::Point& m = points[1];
            const tarnwick::TileQuad::Point& n = points[3];
            r.fillTexturedTriangle(sy[a], sy[b], sy[c], sx[a], sx[b], sx[c], tile.m_colourA[t],
                                   tile.m_colourB[t], tile.m_colourC[t], p.cameraX, m.cameraX,
                                   n.cameraX, p.cameraY, m.cameraY, n.cameraY, p.depth, m.depth,
                                   n.depth, texture);
        } else {
            r.fillGouraudTriangle(sy[a], sy[b], sy[c], sx[a], sx[b], sx[c], tile.m_colourA[t],
                                  tile.m_colourB[t], tile.m_colourC[t]);
        }
    }
}

// A tile is 128 fine units wide: tile 30, 4 becomes 3840, 512. Heights grow downward, so the
// camera is raised by subtracting: ground at -500 seen from 3000 above gives -3500.
ViewCameraPose PoseOver(const tarnwick::Scene& scene, const TileCamera& camera) {
    ViewCameraPose pose;
    pose.fineX = camera.tileX * 128;
    pose.fineY = camera.tileY * 128;
    pose.height = scene.getInterpolatedHeight(0, pose.fineX, pose.fineY) - camera.aboveGround;
    pose.pitch = camera.pitch;
    pose.yaw = camera.yaw;
    return pose;
}

// Width and height have to be positive, since their product sizes the raster.
std::vector<std::uint32_t> DrawSceneView(tarnwick::Scene& scene, const ViewCameraPose& pose,
                                         std::int32_t width, std::int32_t height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    SharedArray<std::uint32_t> raster = SharedArray<std::uint32_t>::Make(count, 0u);
    tarnwick::SoftwareRasteriser3D rasteriser(raster, width, height);
    rasteriser.resetCentre();
    rasteriser.setDrawDistance(tarnwick::Scene::drawDistance());
    rasteriser.clearBlockColours();

    tarnwick::VisibilityParameters view;
    // Base heights go up by 100 a step from 400: 400, 500, 600 and so on.
    for (std::size_t p = 0; p < view.baseHeights.size(); ++p)
        view.baseHeights[p] = 400 + static_cast<std::int32_t>(p) * 100;
    view.viewportWidth = width;
    view.viewportHeight = height;
    // The maps are made for this viewport before the scene prepares its draw, and the size given
    // here has to match the raster's.
    scene.resetVisibilityMaps(view);
    // The height goes between the two ground positions here, unlike the field order of the pose.
    scene.prepareDraw(pose.fineX, pose.height, pose.fineY, pose.pitch, pose.yaw, 0);
    PictureSceneRenderer renderer(rasteriser);
    scene.draw(renderer, pose.height, 3, 0);
    scene.drawDeferred(0);
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

}  // namespace mrth::test
