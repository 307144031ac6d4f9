/*
 * Builds scenes and keeps what outlives a single one: the GPU scene renderer and its helpers, the
 * texture provider, the brightness and the low-memory switch. Both settings are stored as well as
 * passed on, so they may be set before or after the object they affect exists. The texture
 * provider and the icon renderer are published in global slots, which the destructor clears.
 */
#include "tarnwick/morvith3/world/SceneServices.h"

#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/PresenterRenderTargets.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SoftwareIconRenderer.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {

SceneServices::SceneServices() = default;

SceneServices::~SceneServices() {
    // A slot is cleared only if it still holds this object's provider or the shared software icon
    // renderer; something else installed since then stays.
    if (m_textures && Rasteriser3D::getTextureProvider() == m_textures)
        Rasteriser3D::setTextureProvider(nullptr);
    if (iconRenderer() == &SoftwareIconRenderer::instance()) installIconRenderer(nullptr);
}

std::unique_ptr<Scene> SceneServices::createScene(std::int32_t planes, std::int32_t width,
                                                  std::int32_t height, std::int32_t drawDistance) {
    if (!m_sceneRenderer) {
        // Without a GPU renderer the members stay null, the scene gets a null rasteriser and the
        // next call tries again. Once built, the chain is reused by later scenes. Each object
        // borrows ones made before it, so keep this order; the members are destroyed in the
        // reverse one.
        if (GpuRenderer* const renderer = GpuRenderer::Instance()) {
            FramePresenter& presenter = FramePresenter::getInstance();
            m_targets = std::make_unique<PresenterRenderTargets>(presenter);
            m_rasteriser = std::make_unique<GpuRasteriser3D>(*renderer, *m_targets, presenter);
            m_sceneRenderer = std::make_unique<GpuSceneRenderer>(*m_rasteriser);
            m_sceneRenderer->setLowMemory(m_lowMemory);
        }
    }
    // The scene publishes the rasteriser, whose far distance then follows
    // the draw distance.
    return std::make_unique<Scene>(planes, width, height, drawDistance, tileHeights(),
                                   m_rasteriser.get());
}

void SceneServices::setLowMemory(bool lowMemory) {
    m_lowMemory = lowMemory;
    if (m_sceneRenderer) m_sceneRenderer->setLowMemory(lowMemory);
}

void SceneServices::initTables() {
    Rasteriser3D::initTables();
    // Item icons are drawn from here on.
    installIconRenderer(&SoftwareIconRenderer::instance());
}

void SceneServices::createTextureProvider(Archive& textures, Archive& sprites, std::int32_t size) {
    // Takes the stored brightness, so a setBrightness made before the provider exists still
    // counts.
    m_textures =
        std::make_shared<TextureProvider>(textures, sprites, TextureCapacity, m_brightness, size);
    Rasteriser3D::setTextureProvider(m_textures);
}

std::int32_t SceneServices::textureLoadedPercent() {
    return m_textures ? m_textures->getLoadedPercent() : 0;
}

void SceneServices::setBrightness(double exponent) {
    m_brightness = exponent;
    Rasteriser3D::setBrightness(exponent);
    if (m_textures) m_textures->setBrightness(exponent);
}

}  // namespace mrth::tarnwick
