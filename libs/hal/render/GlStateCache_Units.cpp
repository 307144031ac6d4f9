// Texture units and the bound framebuffer of the state cache.
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/RenderTarget.h"

namespace mrth::render {

void GlStateCache::ActivateUnit(std::uint32_t unit) {
    if (unit == m_activeUnit) return;
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    m_activeUnit = unit;
}

void GlStateCache::BindTexture(std::uint32_t target, std::uint32_t name, std::uint32_t unit) {
    // Both tables grow together and keep one length: unit 5 on a table of 4 makes 6 entries. This
    // path skips the name comparison, so even name 0 reaches GL for a new unit.
    if (unit >= m_unitTextures.size()) {
        m_unitTextures.resize(unit + 1, 0);
        m_unitTargets.resize(unit + 1, GL_TEXTURE_2D);
    } else if (m_unitTextures[unit] == name) {
        return;
    }
    // GL binds to whichever unit is active, so the unit must be selected before the bind below.
    ActivateUnit(unit);
    m_unitTextures[unit] = name;
    m_unitTargets[unit] = target;
    gl.BindTexture(target, name);
}

void GlStateCache::BindRenderTarget(RenderTarget* target) {
    if (target == nullptr) {
        // Framebuffer 0 is the default one; GL is called only when another is bound.
        if (m_framebuffer != 0) gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        m_framebuffer = 0;
        m_renderTarget = nullptr;
        return;
    }
    const std::uint32_t name = target->FramebufferName();
    if (name == m_framebuffer) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, name);
    m_framebuffer = name;
    m_renderTarget = target;
    target->MarkUsed();
}

}  // namespace mrth::render
