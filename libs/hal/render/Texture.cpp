// Texture lifetime, the binding discipline, the GL name, finishing a
// creation, release and framebuffer attachment.
#include "hal/render/Texture.h"

#include <algorithm>
#include <utility>

#include "hal/render/Formats.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlRelease.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderDeviceBuiltins.h"
#include "hal/render/TextureBindScope.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t NoTarget = 0xFFFFFFFFu;

// Binds nested inside other texture operations on this thread.
thread_local std::uint32_t t_nestedBinds = 0;

// The fallback set serves when there is no device or the device has no builtins, so there is a
// sampler to return either way.
const SamplerState& DefaultSampler(std::uint32_t format) {
    static const RenderDeviceBuiltins fallback;
    const RenderDevice* const device = GetRenderDevice();
    const RenderDeviceBuiltins* const builtins =
        device != nullptr && device->Builtins() != nullptr ? device->Builtins() : &fallback;
    return builtins->DefaultSamplerFor(format);
}

}  // namespace

TextureBindScope::TextureBindScope(std::uint32_t target, std::uint32_t name)
    : m_target(target == NoTarget ? GL_TEXTURE_2D : target) {
    RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const context = device != nullptr ? device->ThreadContext() : nullptr;
    m_cache = context != nullptr ? &context->Gl() : nullptr;
    // Counted with or without a cache, as the destructor lowers the count in both cases.
    ++t_nestedBinds;
    if (m_cache != nullptr) {
        m_cache->ActivateUnit(0);
        m_cache->BindTexture(m_target, name, 0);
    } else {
        // A context outside the device's slots: no cache to consult.
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(m_target, name);
    }
}

TextureBindScope::~TextureBindScope() {
    // The decrement stands first so that it also runs without a cache. With two nested scopes the
    // inner one takes the count from 2 to 1 and returns; only the outer one, reaching 0, goes on
    // to unbind.
    if (--t_nestedBinds != 0 || m_cache == nullptr) return;
    const RenderDevice* const device = GetRenderDevice();
    // The draws of the render thread must not find this texture on unit 0.
    if (device != nullptr && device->IsRenderThread()) m_cache->BindTexture(m_target, 0, 0);
}

// The shared object is a cell holding the pointer, not the texture, so a reference to it does not
// keep the texture alive.
Texture::Texture() : m_self(std::make_shared<Texture*>(this)) {}

Texture::~Texture() {
    Release();
}

// For an uncompressed full chain, a count of 2 or more is taken as given, and 0 or 1 has the chain
// worked out from the larger side. Block-compressed formats take their count as given, but at
// least 1. A negative height counts as 0.
std::uint32_t Texture::MipCountFor(const TextureDesc& desc) {
    if (!desc.fullMipChain || desc.samples >= 2) return 1;
    if (IsBlockCompressedFormat(desc.format)) return std::max(desc.mipCount, 1u);
    if (desc.mipCount >= 2) return desc.mipCount;
    const std::uint32_t height = desc.height > 0 ? static_cast<std::uint32_t>(desc.height) : 0;
    std::uint32_t size = std::max(desc.width, height);
    std::uint32_t levels = 1;
    // For 300 by 200, 300 halves to 150, 75, 37, 18, 9, 4, 2 and 1: eight steps, so nine levels.
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

bool Texture::IsDepthFormat(std::uint32_t formatCode) {
    return formatCode == 10 || formatCode == 12 || formatCode == 14 || formatCode == 15 ||
           formatCode == 22;
}

// The Release below also clears the size, sample and mip fields of m_desc, so values put there
// before a texture is made again are lost. The new texture is left bound to the target for the
// calls that follow.
void Texture::MakeName(std::uint32_t target) {
    // A texture made again lets go of its previous GL object first.
    if (m_name != 0) Release();
    RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const context = device != nullptr ? device->ThreadContext() : nullptr;
    if (context != nullptr) context->Gl().BindTexture(GL_TEXTURE_2D, 0, 0);
    gl.BindTexture(target, 0);
    GLuint name = 0;
    gl.GenTextures(1, &name);
    m_name = name;
    m_target = target;
    // A generated name becomes a texture object only when it is first bound, and that bind fixes
    // its target.
    if (context != nullptr) {
        context->Gl().BindTexture(target, name, 0);
    } else {
        gl.BindTexture(target, name);
    }
    m_header.Stamp();
}

bool Texture::Finish() {
    // These calls act on the texture bound to m_target on the active unit, so this one must still
    // be bound. With base level 2 and 3 levels, the last level is 2 + 3 - 1 = 4. A count of 0 is
    // raised to 1; otherwise the unsigned sum would wrap at base level 0 and reach GL as -1.
    gl.TexParameteri(m_target, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(m_desc.baseLevel));
    // The index of the last level: one past it would leave a partial chain
    // incomplete where levels are not immutable storage.
    gl.TexParameteri(m_target, GL_TEXTURE_MAX_LEVEL,
                     static_cast<GLint>(m_desc.baseLevel + std::max(m_mipCount, 1u) - 1));
    ApplySamplerState(DefaultSampler(m_desc.format), true);
    m_header.state = 1;
    return m_name != 0 && gl.IsTexture(m_name) == GL_TRUE;
}

void Texture::Release() {
    if (m_name != 0) {
        GlRelease release;
        release.kind = GlObjectKind::Texture;
        // Clearing m_name as it is read makes a second Release, such as the destructor's, skip
        // this block.
        release.handle = std::exchange(m_name, 0u);
        // At once where this thread has a context, else on the owner thread.
        ReleaseGlObject(release);
    }
    m_desc.width = 0;
    m_desc.height = 0;
    m_desc.depth = 1;
    m_desc.samples = 1;
    m_desc.mipCount = 0;
    m_desc.sampledLevels = 0;
    m_mipCount = 0;
    m_header.state = 0;
}

void Texture::Invalidate() {
    const RenderDevice* const device = GetRenderDevice();
    if (device == nullptr || !device->Caps().textureInvalidation || m_name == 0) return;
    // Only the contents are given up, level by level; the name and its storage stay usable.
    for (std::uint32_t level = 0; level < m_mipCount; ++level) {
        gl.InvalidateTexImage(m_name, static_cast<GLint>(level));
    }
}

// Works on the framebuffer bound to GL_FRAMEBUFFER. The layer matters only for 3D and array
// targets and the face only for cube maps; a target outside the switch attaches nothing.
void Texture::AttachToFramebuffer(std::uint32_t index, std::uint32_t level, std::int32_t layer,
                                  std::uint32_t face) const {
    // A target has one colour attachment point.
    constexpr GLenum AttachmentPoints[] = {GL_COLOR_ATTACHMENT0};
    if (index >= std::size(AttachmentPoints)) return;
    const GLenum point = AttachmentPoints[index];
    const bool multisample =
        m_target == GL_TEXTURE_2D_MULTISAMPLE || m_target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    // Multisample textures have level 0 only.
    const GLint mip = multisample ? 0 : static_cast<GLint>(level);
    switch (m_target) {
        case GL_TEXTURE_2D:
        case GL_TEXTURE_RECTANGLE:
        case GL_TEXTURE_2D_MULTISAMPLE:
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, point, m_target, m_name, mip);
            break;
        case GL_TEXTURE_3D:
            gl.FramebufferTexture3D(GL_FRAMEBUFFER, point, GL_TEXTURE_3D, m_name, mip, layer);
            break;
        case GL_TEXTURE_CUBE_MAP:
            // The face is passed as the texture target, so it must be a GL value such as
            // GL_TEXTURE_CUBE_MAP_POSITIVE_X, not an index from 0 to 5.
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, point, face, m_name, mip);
            break;
        case GL_TEXTURE_2D_ARRAY:
        case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
            gl.FramebufferTextureLayer(GL_FRAMEBUFFER, point, m_name, mip, layer);
            break;
        default:
            break;
    }
}

void Texture::AttachDepth(bool withStencil) const {
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, m_target, m_name, 0);
    // Without the flag the framebuffer's stencil attachment is left as it was, not detached.
    if (withStencil) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, m_target, m_name, 0);
    }
}

}  // namespace mrth::render
