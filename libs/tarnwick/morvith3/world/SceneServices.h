#pragma once
// What the loading stages call of the scene and the software renderer: the
// scene graph, the rasteriser's tables and brightness, and the texture
// provider.
//
// The bodies here are the seam until the scene library exists: they do
// nothing, and the texture provider reports itself loaded. The scene
// library's implementation replaces this object.

#include <cstdint>

namespace mrth::tarnwick {

class Archive;

class SceneServices {
public:
    virtual ~SceneServices() = default;

    // Scene::Scene (planes, width, height, draw distance), then binds the
    // scene renderer to it.
    virtual void createScene(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
    // Rasteriser3D::initTables.
    virtual void initTables() {}
    // TextureProvider (textures, sprites, texture size).
    virtual void createTextureProvider(Archive&, Archive&, std::int32_t) {}
    // TextureProvider::getLoadedPercent, 0..100.
    virtual std::int32_t textureLoadedPercent() { return 100; }
    // Rasteriser3D::setBrightness (exponent).
    virtual void setBrightness(double) {}
};

}  // namespace mrth::tarnwick
