// Sampler state: the filter table, temporary overrides and the level limit.
#include <algorithm>
#include <mutex>

#include "hal/render/GlDispatch.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureBindScope.h"

namespace mrth::render {
namespace {

struct FilterRow {
    GLenum minFilter;
    GLenum magFilter;
};

// Codes 9 to 16 repeat 0 to 7 and compare against the reference.
constexpr FilterRow FilterTable[] = {
    {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
    {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
    {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
    {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
    {GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST},
    {GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    {GL_LINEAR, GL_LINEAR},
};
constexpr std::int32_t FirstCompareCode = 9;
constexpr std::int32_t LastFilterCode = 16;
constexpr std::int32_t DefaultFilterCode = 7;

// Codes outside 0 to 16 fall back to 7, linear within and between levels. Code 9 maps to row 0 and
// 16 to row 7; code 8 is the one row without mipmaps and has no comparing twin.
FilterRow RowFor(std::int32_t code) {
    if (code < 0 || code > LastFilterCode) code = DefaultFilterCode;
    return FilterTable[code >= FirstCompareCode ? code - FirstCompareCode : code];
}

GLenum WithoutMipmaps(GLenum minFilter) {
    switch (minFilter) {
        case GL_NEAREST_MIPMAP_NEAREST:
        case GL_NEAREST_MIPMAP_LINEAR:
            return GL_NEAREST;
        case GL_LINEAR_MIPMAP_NEAREST:
        case GL_LINEAR_MIPMAP_LINEAR:
            return GL_LINEAR;
        default:
            return minFilter;
    }
}

// floor(log2) of the integer part: the halvings down to 1.
std::int32_t Halvings(float value) {
    // 16.0 gives 4, 6.5 is cut to 6 and gives 2, and 1.0 gives 0.
    auto whole = static_cast<std::uint32_t>(value);
    std::int32_t count = 0;
    while (whole > 1) {
        whole >>= 1;
        ++count;
    }
    return count;
}

}  // namespace

void Texture::SetSamplerState(const SamplerState& state, bool force) {
    const std::lock_guard lock(m_mutex);
    // Only kept, not applied, even with force; SetSamplerOverride(nullptr) applies it later.
    if (m_overriding) {
        m_savedSampler = state;
        return;
    }
    ApplySamplerState(state, force);
}

void Texture::SetSamplerOverride(const SamplerState* state) {
    const std::lock_guard lock(m_mutex);
    if (state == nullptr) {
        if (!m_overriding) return;
        ApplySamplerState(m_savedSampler, false);
        m_overriding = false;
        return;
    }
    if (!m_overriding) {
        // Saved on the first override only; a second one would otherwise replace the texture's own
        // state with the previous override.
        m_savedSampler = m_sampler;
        m_overriding = true;
    }
    // Compared with what is applied: a change back to the texture's own
    // state must still replace the previous override.
    ApplySamplerState(*state, false);
}

// Both callers above hold m_mutex, so it must not be locked again here: std::mutex is not
// recursive.
void Texture::ApplySamplerState(const SamplerState& state, bool force) {
    // GL rejects sampler parameters on multisample targets; m_sampler is left unchanged as well.
    if (m_target == GL_TEXTURE_2D_MULTISAMPLE || m_target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
        return;
    }
    if (!force && state == m_sampler) return;
    if (m_name == 0) {
        // Nothing in GL yet; creation applies the defaults.
        m_sampler = state;
        return;
    }
    const DeviceCapabilities& caps = CurrentDeviceCaps();
    const TextureBindScope bind(m_target, m_name);

    const FilterRow row = RowFor(state.filterCode);
    // A mutable texture with one image and the default level range is incomplete under a mipmap
    // filter, so the filter is reduced to its within-level part.
    const GLenum minFilter = m_mipCount == 1 ? WithoutMipmaps(row.minFilter) : row.minFilter;
    gl.TexParameteri(m_target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    gl.TexParameteri(m_target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(row.magFilter));

    const bool flat = m_target == GL_TEXTURE_2D;
    // Limited to what the device offers; m_sampler keeps the requested value, so asking for the
    // same state again is still recognised as equal.
    const float anisotropy = std::min(state.maxAnisotropy, caps.maxAnisotropy);
    if (flat && caps.anisotropicFiltering) {
        gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
    gl.TexParameteri(m_target, GL_TEXTURE_WRAP_S, static_cast<GLint>(state.wrapS));
    gl.TexParameteri(m_target, GL_TEXTURE_WRAP_T, static_cast<GLint>(state.wrapT));
    if (caps.textures3d)
        gl.TexParameteri(m_target, GL_TEXTURE_WRAP_R, static_cast<GLint>(state.wrapR));
    if (flat && caps.shadowSamplers) {
        const bool compare =
            state.filterCode >= FirstCompareCode && state.filterCode <= LastFilterCode;
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE,
                         compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC,
                         static_cast<GLint>(state.compareFunction));
    }
    m_sampler = state;

    // Anisotropic sampling reaches further down the chain; keep it off the
    // smallest levels.
    const std::int32_t levels =
        static_cast<std::int32_t>(m_desc.sampledLevels != 0 ? m_desc.sampledLevels : m_mipCount);
    // levels - 1 is the last level, so dropping 1 cuts nothing. With 10 levels and anisotropy 16,
    // Halvings gives 4, dropped is 3 and the limit is 7 instead of 9. Anisotropy 2 gives 0, raised
    // to 1. With 2 levels, anisotropy 16 is held to a drop of 2, which gives a limit of 0 rather
    // than a negative one.
    std::int32_t dropped = 1;
    if (flat && levels > 1 && caps.anisotropicFiltering && anisotropy > 1.0f) {
        dropped = std::max(std::min(Halvings(anisotropy) - 1, levels), 1);
    }
    gl.TexParameteri(m_target, GL_TEXTURE_MAX_LOD, levels - dropped);
}

}  // namespace mrth::render
