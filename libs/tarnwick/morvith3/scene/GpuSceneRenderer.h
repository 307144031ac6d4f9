#pragma once
// The game view's scene renderer: records floors, highlighted tile areas
// and models through a GpuRasteriser3D. Flat and shaped tiles are projected
// here in 16.16 fixed point (never clipped at the near plane: a tile
// reaching it is dropped), picked against the mouse and the pending click,
// and recorded in camera space. Outlines are thick lines recorded as
// screen-space triangles relative to the projection centre.
//
// The ground switch (console "ground") hides floors and outlines; the
// models switch (console "models") hides scene objects.
//
// Logic thread only (the thread drawing the scene).

#include <cstdint>

#include "tarnwick/morvith3/scene/GpuModelRenderer.h"
#include "tarnwick/morvith3/scene/SceneGround.h"
#include "tarnwick/morvith3/scene/SceneRenderer.h"

namespace mrth::tarnwick {

class GpuRasteriser3D;
struct TileQuad;

class GpuSceneRenderer final : public SceneRenderer {
public:
    static constexpr const char* GroundCommand = "ground";
    // An untextured triangle whose first colour is this is not drawn.
    static constexpr std::int32_t HiddenColour = 12'345'678;

    // The rasteriser outlives this renderer.
    explicit GpuSceneRenderer(GpuRasteriser3D& rasteriser);

    Rasteriser3D& getRasteriser() override;
    ModelRenderer& getModelRenderer() override { return m_models; }
    GpuModelRenderer& gpuModels() { return m_models; }
    void beginScene(std::int32_t frameCounter, bool mouseInView) override;
    // Through the scene's corner heights and camera.
    void drawTilePaint(Scene& scene, std::int32_t plane, std::int32_t sinPitch,
                       std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                       std::int32_t tileX, std::int32_t tileY, std::int32_t texture,
                       std::int32_t colour0, std::int32_t colour1, std::int32_t colour2,
                       std::int32_t colour3, std::int32_t alpha) override;
    void drawTileModel(Scene& scene, const TileModel& tile, std::int32_t plane,
                       std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                       std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY) override;
    void outlineTiles(Scene& scene, std::int32_t plane, const CameraAngles& angles,
                      std::int32_t tileX, std::int32_t tileY, std::int32_t sizeX,
                      std::int32_t sizeY, const Highlight& highlight) override;
    void outlineAround(Scene& scene, std::int32_t plane, const CameraAngles& angles,
                       std::int32_t fineX, std::int32_t fineY, std::int32_t sizeX,
                       std::int32_t sizeY, const Highlight& highlight) override;

    // A flat tile: corner colours 0-3, texture -1 for none.
    void paintTile(const SceneGround& ground, std::int32_t plane, std::int32_t sinPitch,
                   std::int32_t cosPitch, std::int32_t sinYaw, std::int32_t cosYaw,
                   std::int32_t tileX, std::int32_t tileY, std::int32_t texture,
                   const std::int32_t (&colours)[4], std::int32_t alpha);
    // A shaped tile: no facing test, no needs-clipping.
    void drawTileShape(const SceneGround& ground, const TileShape& tile, std::int32_t plane,
                       std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                       std::int32_t cosYaw, std::int32_t tileX, std::int32_t tileY);

    // Highlights: whole tiles from (tileX, tileY), or sizeX x sizeY cells
    // centred on a fine position, or one cell. Edge mask bits: 1 low-y
    // side, 2 high-x, 4 high-y, 8 low-x.
    void outlineTiles(const SceneGround& ground, std::int32_t plane, const CameraAngles& angles,
                      std::int32_t tileX, std::int32_t tileY, std::int32_t sizeX,
                      std::int32_t sizeY, const Highlight& highlight);
    void outlineAround(const SceneGround& ground, std::int32_t plane, const CameraAngles& angles,
                       std::int32_t fineX, std::int32_t fineY, std::int32_t sizeX,
                       std::int32_t sizeY, const Highlight& highlight);
    void outlineCell(const SceneGround& ground, std::int32_t plane, const CameraAngles& angles,
                     std::int32_t fineX, std::int32_t fineY, std::int32_t edgeMask,
                     std::int32_t width, std::int32_t colour, std::int32_t fillAlpha);
    void drawCellEdges(const TileQuad& quad, std::int32_t width, std::int32_t colour,
                       std::int32_t edgeMask);
    // Points in viewport pixels; recorded relative to the projection centre.
    // The offset across the line is scaled by the longer axis.
    void drawThickLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::int32_t width, std::int32_t colour);

    // Textured flat tiles in their lit average colour (the low-memory
    // setting).
    void setLowMemory(bool lowMemory) { m_lowMemory = lowMemory; }

    // The process-wide ground switch, on at start.
    static bool groundEnabled();
    // Flips the switch; answers the new state.
    static bool toggleGround();

private:
    template <class Visit>
    void visitOutlineCells(std::int32_t sizeX, std::int32_t sizeY, bool allEdges, Visit&& visit);
    void paintTriangle(const TileQuad& quad, const std::int32_t (&corners)[3],
                       const std::int32_t (&colours)[4], std::int32_t texture, const float (&u)[3],
                       const float (&v)[3], std::int32_t plane, std::int32_t tileX,
                       std::int32_t tileY);
    void pickTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                      std::int32_t x2, std::int32_t x3, std::int32_t plane, std::int32_t tileX,
                      std::int32_t tileY) const;

    GpuRasteriser3D* m_rasteriser;
    GpuModelRenderer m_models;
    bool m_lowMemory = false;
};

}  // namespace mrth::tarnwick
