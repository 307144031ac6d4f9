// The fallback texture: what samplers read where nothing was bound.
#include <utility>

#include "hal/render/GlStateCache.h"
#include "hal/render/Texture.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t Rgb8 = 16;
constexpr std::uint8_t Magenta[3] = {255, 0, 255};

}  // namespace

void GlStateCache::CreateFallbackTexture() {
    // A new object, not the old one made again: a frame still to be
    // replayed may sample the old one, which goes when that frame lets go.
    auto texture = std::make_shared<Texture>();
    TextureDesc desc;
    desc.width = 1;
    desc.height = 1;
    desc.format = Rgb8;
    const void* const levels[] = {Magenta};
    (void)texture->Create2D(desc, levels, sizeof(Magenta));
    std::shared_ptr<Texture> previous;
    {
        const std::lock_guard lock(m_fallbackLock);
        previous = std::exchange(m_fallbackTexture, std::move(texture));
    }
    BindFallbackTexture();
}

void GlStateCache::ReleaseFallbackTexture() {
    // Before the context goes. The last reference deletes the GL name, on
    // this thread or, from a frame's references, on the render thread.
    std::shared_ptr<Texture> released;
    const std::lock_guard lock(m_fallbackLock);
    released = std::move(m_fallbackTexture);
}

void GlStateCache::BindFallbackTexture() {
    ActivateUnit(0);
    const Texture* const texture = FallbackTexture();
    BindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->GlName() : 0, 0);
}

const Texture* GlStateCache::FallbackTexture() const {
    const std::lock_guard lock(m_fallbackLock);
    return m_fallbackTexture.get();
}

std::shared_ptr<const Texture> GlStateCache::SharedFallbackTexture() const {
    const std::lock_guard lock(m_fallbackLock);
    return m_fallbackTexture;
}

}  // namespace mrth::render
