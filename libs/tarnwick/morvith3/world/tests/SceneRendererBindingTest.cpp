// The scene made at loading stage 0 comes with the game view's scene
// renderer when the program has a GPU renderer, recording into it.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/SceneServices.h"

namespace mrth::tarnwick {
namespace {

class BindingIdleApplication final : public Application {
public:
    void OnFrame() override {}
};

TEST(SceneRendererBinding, TheSceneComesWithARendererRecordingIntoTheProgramsRenderer) {
    ASSERT_EQ(GpuRenderer::Instance(), nullptr);
    SceneServices withoutRenderer;
    EXPECT_NE(withoutRenderer.createScene(4, 104, 104, 25), nullptr);
    EXPECT_EQ(withoutRenderer.sceneRenderer(), nullptr);

    BindingIdleApplication application;
    GpuRenderer renderer(application);
    SceneServices services;
    const auto scene = services.createScene(4, 104, 104, 25);
    ASSERT_NE(services.sceneRenderer(), nullptr);
    auto& raster = static_cast<GpuRasteriser3D&>(services.sceneRenderer()->getRasteriser());
    EXPECT_EQ(&raster.renderer(), &renderer);
    // The scene publishes the rasteriser: the draw distance reaches its far
    // distance, clamped.
    EXPECT_EQ(Scene::rasteriser(), &raster);
    Scene::setDrawDistance(120);
    EXPECT_EQ(raster.m_farDistance, Scene::MaxDrawDistance * Rasteriser3D::DrawDistanceUnitsPerTile);
    Scene::setDrawDistance(25);
    renderer.RecordingRecord().commands.clear();
    raster.emitVertices(0, 0, 10, 0, 10, 0, 100, 100, 100, 5, 5, 5);
    ASSERT_FALSE(renderer.RecordingRecord().commands.empty());
    EXPECT_EQ(renderer.RecordingRecord().commands.back().kind, DrawCommandKind::Triangle);
    // A second scene keeps the same renderer.
    GpuSceneRenderer* const first = services.sceneRenderer();
    EXPECT_NE(services.createScene(4, 104, 104, 25), nullptr);
    EXPECT_EQ(services.sceneRenderer(), first);
}

}  // namespace
}  // namespace mrth::tarnwick
