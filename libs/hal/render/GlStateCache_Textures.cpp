// Textures of a draw on their units.
#include "hal/render/GlStateCache.h"
#include "hal/render/PipelineBinding.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/Texture.h"

namespace mrth::render {

void GlStateCache::BindTexture(const Texture* texture, std::uint32_t unit) {
    if (texture == nullptr) {
        // Unbinding needs a target as well as name 0, so the one last recorded for the unit is
        // used; a unit outside the table has none and takes GL_TEXTURE_2D.
        const std::uint32_t target =
            unit < m_unitTargets.size() ? m_unitTargets[unit] : GL_TEXTURE_2D;
        BindTexture(target, 0, unit);
        return;
    }
    BindTexture(texture->Target(), texture->GlName(), unit);
}

void GlStateCache::BindTextureEntry(std::uint32_t index, const TextureBinding& entry,
                                    ShaderProgram* program) {
    Texture* const texture = entry.texture;
    if (texture == nullptr || texture->GlName() == 0) return;
    // Unit 0 stays for the texture operations' own binds.
    const std::uint32_t unit = index + 1;
    // With 16 units in the table, entry 14 lands on unit 15 and entry 15 is dropped; the table is
    // not grown from here.
    if (unit >= m_unitTextures.size()) return;
    BindTexture(texture->Target(), texture->GlName(), unit);
    if (entry.sampler != nullptr) texture->SetSamplerState(*entry.sampler);
    if (program != nullptr) {
        // The uniform receives the unit number, not the texture's GL name: entry 2 stores 3.
        program->SetSamplerUniform(entry.samplerUniform, static_cast<std::int32_t>(unit));
    }
}

}  // namespace mrth::render
