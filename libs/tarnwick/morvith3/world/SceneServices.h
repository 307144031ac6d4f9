#pragma once
// What the loading stages call of the scene and the software renderer: the
// scene graph, the rasteriser's tables and brightness, and the texture
// provider.
//
// The scene, the rasteriser's tables and brightness are the scene library's
// own. The other bodies are the seam until their parts of the scene library
// exist: they do nothing, and the texture provider reports itself loaded.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Archive;
class Scene;

class SceneServices {
public:
    virtual ~SceneServices() = default;

    // Scene::Scene (planes, width, height, draw distance), for the client to
    // hold. Binding the scene renderer to it comes with that renderer.
    virtual std::unique_ptr<Scene> createScene(std::int32_t planes, std::int32_t width,
                                               std::int32_t height, std::int32_t drawDistance);
    // Rasteriser3D::initTables.
    virtual void initTables();
    // TextureProvider (textures, sprites, texture size).
    virtual void createTextureProvider(Archive&, Archive&, std::int32_t) {}
    // TextureProvider::getLoadedPercent, 0..100.
    virtual std::int32_t textureLoadedPercent() { return 100; }
    // Rasteriser3D::setBrightness (exponent): rebuilds the HSL palette.
    virtual void setBrightness(double exponent);
};

}  // namespace mrth::tarnwick
