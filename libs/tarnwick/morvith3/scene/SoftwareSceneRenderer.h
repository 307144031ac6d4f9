#pragma once
// A software rasteriser with its model renderer, for drawing models away
// from the screen: item icons, interface models, the off-screen renderers.
// A scene drawn through it shows models only (floors and marks do
// nothing).

#include "tarnwick/morvith3/scene/SceneRenderer.h"
#include "tarnwick/morvith3/scene/SoftwareModelRenderer.h"

namespace mrth::tarnwick {

class SoftwareSceneRenderer final : public SceneRenderer {
public:
    // The rasteriser outlives this renderer.
    explicit SoftwareSceneRenderer(Rasteriser3D& rasteriser)
        : m_rasteriser(&rasteriser), m_models(rasteriser) {}

    Rasteriser3D& getRasteriser() override { return *m_rasteriser; }
    ModelRenderer& getModelRenderer() override { return m_models; }
    SoftwareModelRenderer& softwareModels() { return m_models; }
    void beginScene(std::int32_t, bool) override {}
    void drawTilePaint(Scene&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t) override {}
    void drawTileModel(Scene&, const TileModel&, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void outlineTiles(Scene&, std::int32_t, const CameraAngles&, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t, const Highlight&) override {}
    void outlineAround(Scene&, std::int32_t, const CameraAngles&, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, const Highlight&) override {}

private:
    Rasteriser3D* m_rasteriser;
    SoftwareModelRenderer m_models;
};

}  // namespace mrth::tarnwick
