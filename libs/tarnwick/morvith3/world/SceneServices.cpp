#include "tarnwick/morvith3/world/SceneServices.h"

#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::tarnwick {

SceneServices::~SceneServices() {
    if (m_textures && Rasteriser3D::getTextureProvider() == m_textures)
        Rasteriser3D::setTextureProvider(nullptr);
}

void SceneServices::initTables() {
    Rasteriser3D::initTables();
}

void SceneServices::createTextureProvider(Archive& textures, Archive& sprites, std::int32_t size) {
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
