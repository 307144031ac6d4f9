#pragma once
// A self-contained software drawing set away from the screen: a 2D toolkit,
// a software rasteriser and a software scene renderer on one pixel array.
// Two live for the whole run: one for item icons, and one whose toolkit the
// world map binds to each map-square image it draws.
//
// One thread at a time uses an instance.

#include <cstdint>

#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/RenderContext.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareSceneRenderer.h"

namespace mrth::tarnwick {

class OffscreenSoftwareRenderer final : public RenderContext {
public:
    // All three on an empty array of 0 x 0; the rasteriser with its
    // starting values.
    OffscreenSoftwareRenderer();

    // A new zeroed array of width x height pixels (empty when that is 0)
    // for the toolkit and the rasteriser; the old one lives on with any
    // other holder.
    void resize(std::int32_t width, std::int32_t height);

    PixToolkit& GetPixToolkit() override { return m_toolkit; }
    Rasteriser3D& GetRasteriser() override { return m_rasteriser; }
    void SetWindowSize(std::int32_t width, std::int32_t height) override { resize(width, height); }
    void Rebind(std::int32_t, std::int32_t) override {}
    void MarkRegion(float, float, std::int32_t, std::int32_t) override {}
    SoftwareFrame* AcquireRenderTarget() override { return nullptr; }
    void SetBrightness(float) override {}

    SoftwarePixToolkit& toolkit() { return m_toolkit; }
    SoftwareRasteriser3D& rasteriser() { return m_rasteriser; }
    SoftwareSceneRenderer& sceneRenderer() { return m_scene; }
    SoftwareModelRenderer& modelRenderer() { return m_scene.softwareModels(); }

    // The item icons' instance.
    static OffscreenSoftwareRenderer& iconInstance();
    // The world map's instance; its toolkit is the process-wide off-screen
    // 2D toolkit.
    static OffscreenSoftwareRenderer& worldMapInstance();
    static SoftwarePixToolkit& worldMapToolkit() { return worldMapInstance().toolkit(); }

private:
    SoftwarePixToolkit m_toolkit;
    SoftwareRasteriser3D m_rasteriser;
    SoftwareSceneRenderer m_scene;
};

}  // namespace mrth::tarnwick
