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
class Scene;
class TextureProvider;

class SceneServices {
public:
    // Texture budget of the provider the loading stage creates.
    static constexpr std::int32_t TextureCapacity = 20;

    SceneServices() = default;
    // Unpublishes the provider it made (the archives it borrows go with the
    // client) and the icon renderer.
    virtual ~SceneServices();
    SceneServices(const SceneServices&) = delete;
    SceneServices& operator=(const SceneServices&) = delete;

    // Scene::Scene (planes, width, height, draw distance), for the client to
    // hold. Binding the scene renderer to it comes with that renderer.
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

private:
    std::shared_ptr<TextureProvider> m_textures;
    double m_brightness = 1.0;
};

}  // namespace mrth::tarnwick
