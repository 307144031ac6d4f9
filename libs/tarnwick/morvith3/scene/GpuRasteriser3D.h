#pragma once
// The rasteriser of the game view: it draws nothing itself but appends
// triangle commands to the GPU renderer's recording frame record, which
// the main thread draws after the frame barrier.
//
// Coordinates: screen-space triangles (fillGouraudTriangle,
// fillFlatTriangle, emitVertices with z = zoom) are given relative to the
// projection centre, as the triangle program reads them; callers holding
// absolute viewport points subtract m_centreX and m_centreY. Camera-space
// triangles carry camera x, y and depth. Vertices are stored in 16 bits: a
// triangle with a coordinate outside -32,767..32,767 is dropped.
//
// Every viewport operation rewrites the renderer's viewport state; the
// next recorded command is preceded by one viewport command.
//
// Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/gpu/SceneVertex.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::tarnwick {

class FramePresenter;
class GpuRenderer;
class RenderTargetSource;
struct SoftwareFrame;

class GpuRasteriser3D final : public Rasteriser3D {
public:
    // Nothing is owned; all three outlive the rasteriser.
    GpuRasteriser3D(GpuRenderer& renderer, RenderTargetSource& targets, FramePresenter& presenter);

    void setZoom(std::int32_t zoom, std::int32_t secondValue) override;
    void setViewport(std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom) override;
    void resetCentre() override;
    // The base centre, and the centre's offset from the target's middle.
    void setCentre(std::int32_t x, std::int32_t y) override;
    void setDrawDistance(std::int32_t tiles) override;
    // Palette and texture sync, scroll sync, the target, the memory figure.
    void beginFrame() override;
    // Centre-relative points, HSL colours.
    void fillGouraudTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                             std::int32_t x2, std::int32_t x3, std::int32_t hsl1, std::int32_t hsl2,
                             std::int32_t hsl3) override;
    // Centre-relative points; the colour is 16-bit HSL here.
    void fillFlatTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                          std::int32_t x2, std::int32_t x3, std::uint32_t colour) override;
    // The software textured fillers: textured triangles are recorded
    // through the camera-space fillTexturedTriangle below only.
    void fillTexturedTriangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void fillTexturedTriangleLinear(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t, std::int32_t, std::int32_t) override {}

    // Slot 11: the pending viewport command, then one triangle command.
    void emitTriangle(const SceneVertex (&vertices)[3]);
    // Three untextured vertices with the current alpha.
    void emitVertices(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                      std::int32_t x2, std::int32_t x3, std::int32_t z1, std::int32_t z2,
                      std::int32_t z3, std::int32_t colour1, std::int32_t colour2,
                      std::int32_t colour3);
    // Camera-space vertices, lightness 0..127 a vertex, u and v in whole
    // textures. A texture not in the atlas yet is drawn in its lit average
    // colour; so is a face whose u or v is not finite.
    void fillTexturedTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3, std::int32_t x1,
                              std::int32_t x2, std::int32_t x3, std::int32_t z1, std::int32_t z2,
                              std::int32_t z3, std::int32_t lightness1, std::int32_t lightness2,
                              std::int32_t lightness3, float u1, float u2, float u3, float v1,
                              float v2, float v3, std::int32_t texture);
    // The game view's area in the canvas (x offset ox), every frame before
    // the scene is drawn; clipping off.
    void setViewportArea(std::int32_t offsetX, std::int32_t ignored, std::int32_t left,
                         std::int32_t top, std::int32_t right, std::int32_t bottom);

    // The alpha word of the current alpha: a x 256 + 255, 255 for alpha 0.
    [[nodiscard]] std::uint16_t alphaWord() const;
    // The atlas tile of texture index t: row and column of tile t + 1.
    [[nodiscard]] static std::int16_t atlasSlot(std::int32_t texture);

    [[nodiscard]] SoftwareFrame* targetFrame() const { return m_targetFrame; }
    [[nodiscard]] bool texturesDirty() const { return m_texturesDirty; }
    [[nodiscard]] std::int32_t centreOffsetX() const { return m_centreOffsetX; }
    [[nodiscard]] std::int32_t centreOffsetY() const { return m_centreOffsetY; }
    [[nodiscard]] GpuRenderer& renderer() const { return *m_renderer; }

private:
    void writeViewportState();

    GpuRenderer* m_renderer;
    RenderTargetSource* m_targets;
    FramePresenter* m_presenter;
    SoftwareFrame* m_targetFrame = nullptr;
    std::int32_t m_canvasOffsetX = 0;
    std::int32_t m_canvasOffsetY = 0;
    std::int32_t m_centreOffsetX = 0;
    std::int32_t m_centreOffsetY = 0;
    std::int32_t m_zoomPair[2] = {0, 0};
    std::int32_t m_clip[4] = {0, 0, -1, 0};
    std::int32_t m_target[4] = {0, 0, 0, 0};
    bool m_texturesDirty = true;
};

}  // namespace mrth::tarnwick
