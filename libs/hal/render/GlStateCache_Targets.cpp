// The bound render target: framebuffer binds, depth and stencil clears,
// copies between targets, and a pass's target step.
#include <algorithm>

#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderPassState.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureCopyShaders.h"

namespace mrth::render {
namespace {

// One side of a copy: a target's first colour and its depth texture, or
// the back buffer.
struct BlitSide {
    // Binds render targets, clears their depth and stencil, copies between them and gives a pass
    // its target and default viewports. A null target stands for the back buffer throughout. Blit
    // always reads from the bound target: it describes both sides as a BlitSide, then takes the
    // first of three routes that fits, which are a direct image copy, a framebuffer blit or a draw
    // with the copy programs. BindRenderTarget keeps m_framebuffer equal to GL's binding, and Blit
    // depends on that to put the binding back after it has borrowed it.
    Texture* colour = nullptr;
    Texture* depth = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Never below 1: a texture that reports 0 samples counts as single-sampled, so the two sides
    // of a copy can be compared directly.
    std::uint32_t samples = 1;
    std::uint32_t framebuffer = 0;
};

BlitSide DescribeSide(RenderTarget* target, const GlStateCache& state) {
    BlitSide side;
    if (target == nullptr) {
        side.width = state.Width();
        side.height = state.Height();
        // The back buffer has no textures and framebuffer 0, which keeps a colour or depth copy to
        // or from it off the image-copy route.
        return side;
    }
    const std::vector<Texture*>& colours = target->ColourTextures();
    side.colour = colours.empty() ? nullptr : colours.front();
    side.depth = target->GetDepthStencilTexture();
    // The first colour sets the size and samples, then the depth texture for a depth-only target.
    // With neither, the target's own size is used.
    const Texture* const sized = side.colour != nullptr ? side.colour : side.depth;
    side.width = sized != nullptr ? sized->Width() : target->Width();
    side.height = sized != nullptr ? sized->Height() : target->Height();
    side.samples = sized != nullptr && sized->Samples() > 1 ? sized->Samples() : 1;
    side.framebuffer = target->FramebufferName();
    return side;
}

void CopyImage(const Texture& from, const Texture& to, std::uint32_t width, std::uint32_t height) {
    // Copies one layer of level 0 from corner to corner. GL does not convert here, so both
    // textures need compatible formats and equal sample counts.
    gl.CopyImageSubData(from.GlName(), from.Target(), 0, 0, 0, 0, to.GlName(), to.Target(), 0, 0, 0,
                        0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 1);
}

}  // namespace

void GlStateCache::BindRenderTarget(RenderTarget* target) {
    if (target == nullptr) {
        if (m_framebuffer != 0) {
            // GL_FRAMEBUFFER sets the read and the draw binding together, which is why one
            // recorded name is enough.
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            m_framebuffer = 0;
        }
        m_renderTarget = nullptr;
        return;
    }
    // Attachments change at once on this thread (the target's own calls),
    // so the framebuffer is up to date here.
    const std::uint32_t name = target->FramebufferName();
    if (name == m_framebuffer) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, name);
    m_framebuffer = name;
    m_renderTarget = target;
    target->MarkUsed();
}

// Gathers both clears into a single gl.Clear and makes no such call when nothing is left to clear.
// GL applies the current scissor and write masks to it.
void GlStateCache::ClearDepthStencil(float depth, std::int32_t stencil, std::uint32_t flags) {
    GLbitfield bits = 0;
    if ((flags & ClearDepthFlag) != 0) {
        const RenderDevice* const device = GetRenderDevice();
        if (device != nullptr && device->Caps().floatDepthClear) {
            gl.ClearDepthf(depth);
        } else {
            gl.ClearDepth(depth);
        }
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & ClearStencilFlag) != 0) {
        // Only a depth-stencil format (14) has stencil to clear.
        const bool hasStencil =
            m_renderTarget != nullptr ? m_renderTarget->HasStencil() : m_params.stencilBits > 0;
        // A stencil clear on a target without stencil is dropped silently, and the depth clear
        // still goes ahead.
        if (hasStencil) {
            gl.ClearStencil(stencil);
            bits |= GL_STENCIL_BUFFER_BIT;
        }
    }
    if (bits != 0) gl.Clear(bits);
}

bool GlStateCache::Blit(RenderTarget* destination, std::uint32_t flags, std::int32_t x,
                        std::int32_t y) {
    const RenderDevice* const device = GetRenderDevice();
    if (device == nullptr) return false;
    const DeviceCapabilities& caps = device->Caps();
    const BlitSide source = DescribeSide(m_renderTarget, *this);
    const BlitSide target = DescribeSide(destination, *this);
    const bool colour = (flags & BlitColour) != 0;
    const bool depth = (flags & BlitDepth) != 0;
    // Also picks the route: GL allows only nearest filtering for depth, so a depth copy between
    // different sizes stays off the framebuffer blit, which would use linear.
    const bool sameSize = source.width == target.width && source.height == target.height;

    bool copied = false;
    // Multisampled images copy only where the driver copies them well.
    const bool canCopy = caps.imageCopy && (source.samples == 1 || caps.imageCopySingleSampled);
    if (canCopy && sameSize && source.samples == target.samples &&
        (!colour || (source.colour != nullptr && target.colour != nullptr)) &&
        (!depth || (source.depth != nullptr && target.depth != nullptr))) {
        if (colour) CopyImage(*source.colour, *target.colour, source.width, source.height);
        if (depth) CopyImage(*source.depth, *target.depth, source.width, source.height);
        copied = true;
    } else if ((flags & BlitNoFramebufferBlit) == 0 && !(depth && !sameSize) && m_major >= 3 &&
               ((source.samples > 1 && (flags & BlitNoResolve) == 0) ||
                (source.samples == 1 && target.samples == 1))) {
        // Only the draw side moves. The read side is still the bound target, the source of the
        // copy.
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        const auto width = static_cast<GLint>(source.width);
        const auto height = static_cast<GLint>(source.height);
        // The image is placed, not scaled: 1280x720 at (10, 20) fills (10, 20) to (1290, 740). The
        // flags go to GL as they are, so BlitColour and BlitDepth must equal GL's buffer bits.
        gl.BlitFramebuffer(0, 0, width, height, x, y, x + width, y + height,
                           flags & (BlitColour | BlitDepth), sameSize ? GL_NEAREST : GL_LINEAR);
        // Puts the draw side back, so that m_framebuffer is true for both bindings again.
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
        copied = true;
    } else if (m_copyShaders != nullptr && m_renderTarget != nullptr) {
        // Drawn with the copy programs from the bound target's textures;
        // the bound target comes back afterwards.
        RenderTarget* const bound = m_renderTarget;
        // The smaller size wins on each axis: 1280x720 into 640x1080 draws 640x720.
        const Viewport viewport{x,
                                y,
                                static_cast<std::int32_t>(std::min(source.width, target.width)),
                                static_cast<std::int32_t>(std::min(source.height, target.height)),
                                0.0f,
                                1.0f};
        copied = m_copyShaders->Copy(*this, source.colour, source.depth, destination,
                                     flags & (BlitColour | BlitDepth), target.width, target.height,
                                     &viewport, 1) != NoCopyDrawn;
        BindRenderTarget(bound);
    }
    // One call counts as one copy, even when it moved both colour and depth.
    if (copied) ++m_copyCount;
    if (destination != nullptr) destination->MarkUsed();
    return copied;
}

Viewport& RenderPassState::AddViewport(std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height) {
    return viewports.push_back(Viewport{x, y, width, height, 0.0f, 1.0f});
}

void RenderPassState::SetRenderTarget(RenderTarget* target) {
    renderTarget = target;
    // Viewports already in the pass win, including those of an earlier target. The list must be
    // emptied first for a new target to supply its own.
    if (!viewports.empty()) return;
    if (target != nullptr) {
        // One viewport per colour texture, each of that texture's size. The entries are used
        // unchecked, so none may be null.
        for (const Texture* const colour : target->ColourTextures()) {
            AddViewport(0, 0, static_cast<std::int32_t>(colour->Width()),
                        static_cast<std::int32_t>(colour->Height()));
        }
        return;
    }
    const RenderDevice* const device = GetRenderDevice();
    const ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    // Without a device or a main context the list stays empty, and SetViewports changes nothing
    // for an empty list.
    if (main != nullptr) {
        AddViewport(0, 0, static_cast<std::int32_t>(main->Gl().Width()),
                    static_cast<std::int32_t>(main->Gl().Height()));
    }
}

}  // namespace mrth::render
