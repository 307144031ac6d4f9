/*
 * Records the ground: painted tiles, shaped tiles and the outlines of highlighted cells. Corners
 * are projected with the rasteriser's present centre and zoom, which yields camera-space values
 * for recording and screen points for facing tests, picking and edge lines. The Scene overloads
 * forward to the SceneGround versions. Each path sets the rasteriser's shared m_alpha before it
 * records, and one process-wide switch stops tiles, their picking and outlines together. Models go
 * through a separate renderer on the same rasteriser, which beginScene has to reach once a frame.
 */
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/HslLightness.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/scene/TileQuad.h"

namespace mrth::tarnwick {

namespace {

std::atomic<bool> g_groundEnabled{true};

constexpr float TileTexelStep = 0.0078125f;  // one unit in 1/128 of a tile

// Reads the centre and zoom at the time of the call, so they must be set before a tile is
// projected. The resulting screen points include the centre.
TileQuad::Camera quadCamera(const Rasteriser3D& rasteriser, std::int32_t sinPitch,
                            std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw) {
    return TileQuad::Camera{
        sinPitch,         cosPitch, sinYaw, cosYaw, rasteriser.m_centreX, rasteriser.m_centreY,
        rasteriser.m_zoom};
}

// Whether screen corners a, b, c turn the drawn way.
bool facesViewer(const TileQuad& quad, std::int32_t a, std::int32_t b, std::int32_t c) {
    // The sign of the cross product gives the turn: (0,0), (10,0), (0,10) gives 100 and is drawn,
    // while swapping the last two gives -100. A triangle seen edge-on gives 0 and is left out. 64
    // bits keep the products from overflowing.
    const std::int64_t ax = quad.screenX[a], ay = quad.screenY[a];
    const std::int64_t bx = quad.screenX[b], by = quad.screenY[b];
    const std::int64_t cx = quad.screenX[c], cy = quad.screenY[c];
    return (cy - ay) * (bx - ax) - (by - ay) * (cx - ax) > 0;
}

}  // namespace

GpuSceneRenderer::GpuSceneRenderer(GpuRasteriser3D& rasteriser)
    : m_rasteriser(&rasteriser), m_models(rasteriser) {}

Rasteriser3D& GpuSceneRenderer::getRasteriser() {
    return *m_rasteriser;
}

bool GpuSceneRenderer::groundEnabled() {
    return g_groundEnabled.load(std::memory_order_relaxed);
}

bool GpuSceneRenderer::toggleGround() {
    // Flipped from the console on the logic thread only.
    const bool enabled = !g_groundEnabled.load(std::memory_order_relaxed);
    g_groundEnabled.store(enabled, std::memory_order_relaxed);
    return enabled;
}

void GpuSceneRenderer::beginScene(std::int32_t frameCounter, bool) {
    m_models.beginScene(frameCounter);
}

void GpuSceneRenderer::drawTilePaint(Scene& scene, std::int32_t plane, std::int32_t sinPitch,
                                     std::int32_t cosPitch, std::int32_t sinYaw,
                                     std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY,
                                     std::int32_t texture, std::int32_t colour0,
                                     std::int32_t colour1, std::int32_t colour2,
                                     std::int32_t colour3, std::int32_t alpha) {
    paintTile(scene, plane, sinPitch, cosPitch, sinYaw, cosYaw, tileX, tileY, texture,
              {colour0, colour1, colour2, colour3}, alpha);
}

void GpuSceneRenderer::drawTileModel(Scene& scene, const TileModel& tile, std::int32_t plane,
                                     std::int32_t sinPitch, std::int32_t cosPitch,
                                     std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t tileX,
                                     std::int32_t tileY) {
    // The fields are matched by position, so this order must follow TileShape: three vertex
    // arrays, three index arrays, three colour arrays, then the textures.
    const TileShape shape{tile.m_vertexX,   tile.m_vertexHeight,   tile.m_vertexZ, tile.m_triangleA,
                          tile.m_triangleB, tile.m_triangleC,      tile.m_colourA, tile.m_colourB,
                          tile.m_colourC,   tile.m_triangleTexture};
    drawTileShape(scene, shape, plane, sinPitch, cosPitch, sinYaw, cosYaw, tileX, tileY);
}

void GpuSceneRenderer::outlineTiles(Scene& scene, std::int32_t plane, const CameraAngles& angles,
                                    std::int32_t tileX, std::int32_t tileY, std::int32_t sizeX,
                                    std::int32_t sizeY, const Highlight& highlight) {
    // The cast picks the SceneGround overload; without it the Scene overload would match best and
    // call itself without end. outlineAround casts for the same reason.
    outlineTiles(static_cast<const SceneGround&>(scene), plane, angles, tileX, tileY, sizeX, sizeY,
                 highlight);
}

void GpuSceneRenderer::outlineAround(Scene& scene, std::int32_t plane, const CameraAngles& angles,
                                     std::int32_t fineX, std::int32_t fineY, std::int32_t sizeX,
                                     std::int32_t sizeY, const Highlight& highlight) {
    outlineAround(static_cast<const SceneGround&>(scene), plane, angles, fineX, fineY, sizeX, sizeY,
                  highlight);
}

// Takes screen points with the centre included, to compare with the mouse. Hover and click are
// tested apart, since a click has its own point, which need not be where the mouse is now.
void GpuSceneRenderer::pickTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                    std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                    std::int32_t plane, std::int32_t tileX,
                                    std::int32_t tileY) const {
    if (isPointInTriangle(PickedTags::getMouseX(), PickedTags::getMouseY(), y1, y2, y3, x1, x2,
                          x3)) {
        Scene::setHoveredTile(tileX, tileY, plane);
    }
    if (Scene::isClickRequested() &&
        isPointInTriangle(Scene::getClickX(), Scene::getClickY(), y1, y2, y3, x1, x2,
                          x3)) {
        Scene::resolveClickedTile(tileX, tileY, plane);
    }
}

void GpuSceneRenderer::paintTile(const SceneGround& ground, std::int32_t plane,
                                 std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                                 std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY,
                                 std::int32_t texture, const std::int32_t (&colours)[4],
                                 std::int32_t alpha) {
    // Alpha 0 must stop here, because the rasteriser would turn it into full alpha. The return
    // also skips picking, so such a tile, or ground switched off, reports no hover or click.
    if (!groundEnabled() || alpha == 0) return;
    const TileQuad quad = TileQuad::fromTile(
        ground, plane, tileX, tileY, quadCamera(*m_rasteriser, sinPitch, cosPitch, sinYaw, cosYaw));
    if (!quad.visible) return;
    // Set before either triangle, because the rasteriser reads the alpha as it builds the
    // vertices. The value stays behind, so later paths set their own.
    m_rasteriser->m_alpha = alpha;
    // The tile is split along the line from corner 1 to corner 3. Uneven heights can turn the
    // halves differently, so each has its own facing test. Texture coordinates follow the corners:
    // 0 is (0, 0), 1 is (1, 0), 2 is (1, 1), 3 is (0, 1).
    if (facesViewer(quad, 3, 2, 1)) {
        paintTriangle(quad, {2, 3, 1}, colours, texture, {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f},
                      plane, tileX, tileY);
    }
    if (facesViewer(quad, 1, 0, 3)) {
        paintTriangle(quad, {0, 1, 3}, colours, texture, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                      plane, tileX, tileY);
    }
}

void GpuSceneRenderer::paintTriangle(const TileQuad& quad, const std::int32_t (&corners)[3],
                                     const std::int32_t (&colours)[4], std::int32_t texture,
                                     const float (&u)[3], const float (&v)[3], std::int32_t plane,
                                     std::int32_t tileX, std::int32_t tileY) {
    GpuRasteriser3D& r = *m_rasteriser;
    const auto [a, b, c] = corners;
    r.checkClipping(quad.screenX[a], quad.screenX[b], quad.screenX[c]);
    // Picking comes before the hidden-colour return, so a triangle with nothing to draw can still
    // be hovered and clicked.
    pickTriangle(quad.screenY[a], quad.screenY[b], quad.screenY[c], quad.screenX[a],
                 quad.screenX[b], quad.screenX[c], plane, tileX, tileY);
    // With texture -1 the colours are HSL values; otherwise the same array holds a lightness for
    // each corner.
    if (texture == -1) {
        if (colours[a] == HiddenColour) return;
        r.emitVertices(quad.height[a], quad.height[b], quad.height[c], quad.x[a], quad.x[b],
                       quad.x[c], quad.z[a], quad.z[b], quad.z[c], colours[a], colours[b],
                       colours[c]);
    } else if (!m_lowMemory) {
        // Camera-space values go in here; the rasteriser itself falls back to the average colour
        // while the atlas is incomplete.
        r.fillTexturedTriangle(quad.height[a], quad.height[b], quad.height[c], quad.x[a], quad.x[b],
                               quad.x[c], quad.z[a], quad.z[b], quad.z[c], colours[a], colours[b],
                               colours[c], u[0], u[1], u[2], v[0], v[1], v[2], texture);
    } else {
        TextureProvider* const provider = Rasteriser3D::getTextureProvider().get();
        const std::int32_t average = provider ? provider->getAverageColour(texture) : 0;
        // Screen points go to the rasteriser relative to its centre.
        r.fillGouraudTriangle(quad.screenY[a] - r.m_centreY, quad.screenY[b] - r.m_centreY,
                              quad.screenY[c] - r.m_centreY, quad.screenX[a] - r.m_centreX,
                              quad.screenX[b] - r.m_centreX, quad.screenX[c] - r.m_centreX,
                              multiplyHslLightness(average, colours[a]),
                              multiplyHslLightness(average, colours[b]),
                              multiplyHslLightness(average, colours[c]));
    }
}

void GpuSceneRenderer::drawTileShape(const SceneGround& ground, const TileShape& tile,
                                     std::int32_t plane, std::int32_t sinPitch,
                                     std::int32_t cosPitch, std::int32_t sinYaw,
                                     std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY) {
    // Sizes the fixed arrays below; a shape with more vertices is refused rather than written past
    // their end.
    constexpr std::size_t MaxShapeVertices = 6;
    if (!groundEnabled()) return;
    const std::size_t vertices = tile.vertexX.size();
    if (vertices > MaxShapeVertices || tile.vertexHeight.size() < vertices ||
        tile.vertexZ.size() < vertices) {
        return;
    }
    const SceneCamera eye = ground.camera();
    const TileQuad::Camera camera = quadCamera(*m_rasteriser, sinPitch, cosPitch, sinYaw, cosYaw);
    std::int32_t cameraX[MaxShapeVertices];
    std::int32_t cameraY[MaxShapeVertices];
    std::int32_t depth[MaxShapeVertices];
    std::int32_t screenX[MaxShapeVertices];
    std::int32_t screenY[MaxShapeVertices];
    for (std::size_t i = 0; i < vertices; ++i) {
        TileQuad::Point point;
        // All vertices are projected before the first triangle is recorded, so one that fails
        // drops the whole shape, with no picking and no half-drawn tile.
        if (!TileQuad::projectPoint(camera, tile.vertexX[i] - eye.x,
                                    tile.vertexHeight[i] - eye.height, tile.vertexZ[i] - eye.y,
                                    point)) {
            return;
        }
        cameraX[i] = point.cameraX;
        cameraY[i] = point.cameraY;
        depth[i] = point.depth;
        screenX[i] = point.screenX;
        screenY[i] = point.screenY;
    }
    GpuRasteriser3D& r = *m_rasteriser;
    // Shaped tiles are recorded at full alpha; a paint or fill before this one may have left its
    // own value.
    r.m_alpha = 0;
    const std::size_t triangles =
        std::min({tile.triangleA.size(), tile.triangleB.size(), tile.triangleC.size(),
                  tile.colourA.size(), tile.colourB.size(), tile.colourC.size()});
    const bool textured = !tile.textures.empty();
    for (std::size_t t = 0; t < triangles; ++t) {
        // The cast would turn a negative index into a huge one, so the single test against the
        // vertex count rejects both kinds.
        const auto a = static_cast<std::size_t>(tile.triangleA[t]);
        const auto b = static_cast<std::size_t>(tile.triangleB[t]);
        const auto c = static_cast<std::size_t>(tile.triangleC[t]);
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        pickTriangle(screenY[a], screenY[b], screenY[c], screenX[a], screenX[b], screenX[c], plane,
                     tileX, tileY);
        const std::int32_t texture = textured && t < tile.textures.size() ? tile.textures[t] : -1;
        if (texture != -1) {
            const auto u = [&](std::size_t i) {
                // Shape vertices lie in world units, so the tile's origin is taken off first: on
                // tile 3, x 448 is 448 - 384 = 64 units in, and u is 0.5.
                return static_cast<float>(tile.vertexX[i] - tileX * 128) * TileTexelStep;
            };
            const auto v = [&](std::size_t i) {
                return static_cast<float>(tile.vertexZ[i] - tileY * 128) * TileTexelStep;
            };
            r.fillTexturedTriangle(cameraY[a], cameraY[b], cameraY[c], cameraX[a], cameraX[b],
                                   cameraX[c], depth[a], depth[b], depth[c], tile.colourA[t],
                                   tile.colourB[t], tile.colourC[t], u(a), u(b), u(c), v(a), v(b),
                                   v(c), texture);
        } else if (tile.colourA[t] != HiddenColour) {
            r.emitVertices(cameraY[a], cameraY[b], cameraY[c], cameraX[a], cameraX[b], cameraX[c],
                           depth[a], depth[b], depth[c], tile.colourA[t], tile.colourB[t],
                           tile.colourC[t]);
        }
    }
}

// Visits each cell of the block with a mask of edges to draw. Bit n is the edge from corner n to
// the next: 1 is the low y side, 2 high x, 4 high y, 8 low x. A block 2 by 1 gives 13 and 7,
// leaving out the shared edge. Inner cells get 0 but are still visited for their fill.
template <class Visit>
void GpuSceneRenderer::visitOutlineCells(std::int32_t sizeX, std::int32_t sizeY, bool allEdges,
                                         Visit&& visit) {
    for (std::int32_t i = 0; i < sizeX; ++i) {
        for (std::int32_t j = 0; j < sizeY; ++j) {
            std::int32_t mask = 15;
            if (!allEdges) {
                mask = (i == 0 ? 8 : 0) | (i == sizeX - 1 ? 2 : 0) | (j == 0 ? 1 : 0) |
                       (j == sizeY - 1 ? 4 : 0);
            }
            visit(i, j, mask);
        }
    }
}

void GpuSceneRenderer::outlineTiles(const SceneGround& ground, std::int32_t plane,
                                    const CameraAngles& angles, std::int32_t tileX,
                                    std::int32_t tileY, std::int32_t sizeX, std::int32_t sizeY,
                                    const Highlight& highlight) {
    visitOutlineCells(sizeX, sizeY, highlight.allEdges,
                      [&](std::int32_t i, std::int32_t j, std::int32_t mask) {
                          outlineCell(ground, plane, angles, (tileX + i) * 128, (tileY + j) * 128,
                                      mask, highlight.width, highlight.colour, highlight.fillAlpha);
                      });
}

void GpuSceneRenderer::outlineAround(const SceneGround& ground, std::int32_t plane,
                                     const CameraAngles& angles, std::int32_t fineX,
                                     std::int32_t fineY, std::int32_t sizeX, std::int32_t sizeY,
                                     const Highlight& highlight) {
    visitOutlineCells(sizeX, sizeY, highlight.allEdges,
                      [&](std::int32_t i, std::int32_t j, std::int32_t mask) {
                          // The point given is the middle of the block, so 64 units a cell are
                          // taken off: a block 2 wide round 6,400 has cells starting at 6,272 and
                          // 6,400. They need not line up with tiles.
                          outlineCell(ground, plane, angles, fineX - sizeX * 64 + i * 128,
                                      fineY - sizeY * 64 + j * 128, mask, highlight.width,
                                      highlight.colour, highlight.fillAlpha);
                      });
}

void GpuSceneRenderer::outlineCell(const SceneGround& ground, std::int32_t plane,
                                   const CameraAngles& angles, std::int32_t fineX,
                                   std::int32_t fineY, std::int32_t edgeMask, std::int32_t width,
                                   std::int32_t colour, std::int32_t fillAlpha) {
    if (!groundEnabled() || (fillAlpha == 0 && width == 0)) return;
    GpuRasteriser3D& r = *m_rasteriser;
    const TileQuad quad = TileQuad::fromWorldCell(
        ground, plane, fineX, fineY,
        quadCamera(r, angles.sinPitch, angles.cosPitch, angles.sinYaw, angles.cosYaw));
    if (!quad.visible) return;
    // A fill alpha of 0 has to be skipped, not recorded, since the rasteriser would take it as
    // full alpha.
    if (fillAlpha > 0) {
        r.m_alpha = fillAlpha;
        // Each row holds the corners in recording order, then in the order for the facing test,
        // for the same two halves as in paintTile. Outlines do no picking.
        for (const auto& [a, b, c, first, second, third] :
             {std::array<std::int32_t, 6>{2, 3, 1, 3, 2, 1}, {0, 1, 3, 1, 0, 3}}) {
            if (!facesViewer(quad, first, second, third)) continue;
            r.checkClipping(quad.screenX[a], quad.screenX[b], quad.screenX[c]);
            r.emitVertices(quad.height[a], quad.height[b], quad.height[c], quad.x[a], quad.x[b],
                           quad.x[c], quad.z[a], quad.z[b], quad.z[c], colour, colour, colour);
        }
    }
    // Edges are recorded after the fill, and do not depend on the facing tests.
    if (width > 0) drawCellEdges(quad, width, colour, edgeMask);
}

void GpuSceneRenderer::drawCellEdges(const TileQuad& quad, std::int32_t width, std::int32_t colour,
                                     std::int32_t edgeMask) {
    // Clears the alpha that a fill has left, so the lines get full alpha.
    m_rasteriser->m_alpha = 0;
    for (std::int32_t edge = 0; edge < 4; ++edge) {
        if ((edgeMask & (1 << edge)) == 0) continue;
        const std::int32_t from = edge;
        const std::int32_t to = (edge + 1) % 4;
        drawThickLine(quad.screenX[from], quad.screenY[from], quad.screenX[to], quad.screenY[to],
                      width, colour);
    }
}

// Builds the line as a band of two flat triangles. The offset to each side is the direction turned
// by a right angle, in 16.16 fixed point, scaled by the longer extent instead of the true length.
// A level line of width 4 is 4 pixels thick, a 45-degree one about 5.7.
void GpuSceneRenderer::drawThickLine(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                     std::int32_t y1, std::int32_t width, std::int32_t colour) {
    GpuRasteriser3D& r = *m_rasteriser;
    // 64 bits throughout: dx x 65536 leaves 32 bits from |dx| = 32,768.
    const std::int64_t startX = std::int64_t{x0} - r.m_centreX;
    const std::int64_t endX = std::int64_t{x1} - r.m_centreX;
    const std::int64_t startY = std::int64_t{y0} - r.m_centreY;
    const std::int64_t endY = std::int64_t{y1} - r.m_centreY;
    const std::int64_t dx = endX - startX;
    const std::int64_t dy = endY - startY;
    const std::int64_t length = std::max(std::llabs(dx), std::llabs(dy));
    // Both ends on one point give no direction, and the divisions below would be by zero.
    if (length == 0) return;
    const std::int64_t offsetY = -(width * ((dx * 65536) / length));
    const std::int64_t offsetX = width * ((dy * 65536) / length);
    // The shift by 17 drops the 16 fraction bits and halves the width. The half added on the minus
    // side shares out an odd width: a level line of width 3 reaches 2 pixels to one side and 1 to
    // the other.
    const std::int64_t plusX = offsetX >> 17;
    const std::int64_t minusX = (offsetX + 65536) >> 17;
    const std::int64_t plusY = offsetY >> 17;
    const std::int64_t minusY = (offsetY + 65536) >> 17;
    const std::int64_t px = startX + plusX, py = startY + plusY;
    const std::int64_t qx = startX - minusX, qy = startY - minusY;
    const std::int64_t rx = endX - minusX, ry = endY - minusY;
    const std::int64_t sx = endX + plusX, sy = endY + plusY;
    // Tested for the line as a whole, because the rasteriser drops triangles one by one and could
    // leave half a band. It also makes the narrowing below exact.
    for (const std::int64_t value : {px, py, qx, qy, rx, ry, sx, sy}) {
        if (value < -32'767 || value > 32'767) return;
    }
    const auto n = [](std::int64_t value) { return static_cast<std::int32_t>(value); };
    const auto hsl = static_cast<std::uint32_t>(colour);
    r.fillFlatTriangle(n(py), n(qy), n(ry), n(px), n(qx), n(rx), hsl);
    r.fillFlatTriangle(n(py), n(ry), n(sy), n(px), n(rx), n(sx), hsl);
}

}  // namespace mrth::tarnwick
