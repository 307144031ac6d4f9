// The fallback texture: what samplers read where nothing was bound.
#include "hal/render/GlStateCache.h"
#include "hal/render/Texture.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t Rgb8 = 16;
constexpr std::uint8_t Magenta[3] = {255, 0, 255};

}  // namespace

void GlStateCache::CreateFallbackTexture() {
    if (m_fallbackTexture == nullptr) m_fallbackTexture = std::make_unique<Texture>();
    TextureDesc desc;
    desc.width = 1;
    desc.height = 1;
    desc.format = Rgb8;
    const void* const levels[] = {Magenta};
    (void)m_fallbackTexture->Create2D(desc, levels, sizeof(Magenta));
    BindFallbackTexture();
}

void GlStateCache::ReleaseFallbackTexture() {
    // Before the context goes: the texture deletes its GL name on it.
    m_fallbackTexture.reset();
}

void GlStateCache::BindFallbackTexture() {
    ActivateUnit(0);
    if (m_fallbackTexture != nullptr) {
        BindTexture(GL_TEXTURE_2D, m_fallbackTexture->GlName(), 0);
    } else {
        BindTexture(GL_TEXTURE_2D, 0, 0);
    }
}

}  // namespace mrth::render
