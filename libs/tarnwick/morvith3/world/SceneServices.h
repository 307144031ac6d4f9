#pragma once
// What the loading stages call of the scene and the software renderer: the
// scene graph, the rasteriser's tables and brightness, and the texture
// provider.
//
// The scene, the rasteriser's tables, brightness and the texture provider
// are the scene library's own; binding a renderer to the scene comes with
// that renderer.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Archive;
class GpuRasteriser3D;
class GpuSceneRenderer;
class RenderTargetSource;
class Scene;
class TextureProvider;

class SceneServices {
public:
    // Texture budget of the provider the loading stage creates.
    static constexpr std::int32_t TextureCapacity = 20;

    SceneServices();
    // Unpublishes the provider it made (the archives it borrows go with the
    // client) and the icon renderer.
    virtual ~SceneServices();
    SceneServices(const SceneServices&) = delete;
    SceneServices& operator=(const SceneServices&) = delete;

    // Scene::Scene (planes, width, height, draw distance), for the client to
    // hold. When the program has a GPU renderer, the game view's scene
    // renderer is made with it (recording into that renderer, drawing into
    // the presenter's frames); the scene draw reaches it through
    // sceneRenderer().
    virtual std::unique_ptr<Scene> createScene(std::int32_t planes, std::int32_t width,
                                               std::int32_t height, std::int32_t drawDistance);
    // Rasteriser3D::initTables; installs the software item-icon renderer.
    virtual void initTables();
    // A TextureProvider (textures, sprites, capacity 20, the last
    // brightness, texture size), published with setTextureProvider.
    virtual void createTextureProvider(Archive& textures, Archive& sprites, std::int32_t size);
    // TextureProvider::getLoadedPercent, 0..100; 0 before a provider exists.
    virtual std::int32_t textureLoadedPercent();
    // Rasteriser3D::setBrightness (exponent): rebuilds the HSL palette, and
    // the provider's textures take the new brightness.
    virtual void setBrightness(double exponent);

    // Textured flat floors in their average colour (the client's low-memory
    // switch), now and for a scene renderer made later.
    void setLowMemory(bool lowMemory);

    // The game view's scene renderer; null before createScene or without a
    // GPU renderer.
    [[nodiscard]] GpuSceneRenderer* sceneRenderer() const { return m_sceneRenderer.get(); }

private:
    std::shared_ptr<TextureProvider> m_textures;
    std::unique_ptr<RenderTargetSource> m_targets;
    std::unique_ptr<GpuRasteriser3D> m_rasteriser;
    std::unique_ptr<GpuSceneRenderer> m_sceneRenderer;
    double m_brightness = 1.0;
    bool m_lowMemory = false;
};

}  // namespace mrth::tarnwick
