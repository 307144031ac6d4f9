// Setting render targets up, making their framebuffers and destroying them.
#include <GL/glew.h>

#include "core/Report.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlRelease.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/Texture.h"

namespace mrth::render {
namespace {

// The answer is about whichever framebuffer is bound to GL_FRAMEBUFFER on the calling thread, so
// the one to be tested has to be bound first.
bool Complete() {
    return gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Gives two answers: the return value says whether the kind of texture is known here, and made
// says whether its creation worked. For an unknown kind made is left as the caller set it.
bool MakeTexture(Texture& texture, std::uint32_t textureTarget, const TextureDesc& desc,
                 bool& made) {
    switch (textureTarget) {
        case GL_TEXTURE_2D:
        case GL_TEXTURE_2D_MULTISAMPLE:
            made = texture.Create2D(desc);
            return true;
        case GL_TEXTURE_3D:
            made = texture.Create3D(desc, nullptr);
            return true;
        case GL_TEXTURE_CUBE_MAP:
            made = texture.CreateCube(desc, {});
            return true;
        case GL_TEXTURE_2D_ARRAY:
        case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
            made = texture.CreateArray(desc);
            return true;
        default:
            return false;  // no texture of another kind
    }
}

}  // namespace

// Overwrites the stored name without deleting an earlier one, so callers let go of the old
// framebuffer first. If GL hands out nothing the name stays 0, which CreateFramebuffer counts as a
// failure.
void RenderTarget::GenerateFramebuffer() {
    m_header.Stamp();
    GLuint name = 0;
    gl.GenFramebuffers(1, &name);
    m_framebuffer.store(name, std::memory_order_release);
}

void RenderTarget::InitEmpty() {
    // Set up again: the previous framebuffer and textures go first.
    if (FramebufferName() != 0 || !m_ownedColour.empty() || m_ownedDepth != nullptr) Destroy();
    m_flags.store(0, std::memory_order_release);
    m_name.clear();
    RegisterWithFrame();
    RunOnOwner([this](ImmediateRenderContext*) { GenerateFramebuffer(); });
}

// Makes the textures on the calling thread, then the framebuffer on the thread that has to own it.
// With the quiet flag a failure only comes back as false; without it, it is reported and the
// program is stopped.
bool RenderTarget::InitWithTextures(const char* name, std::uint32_t textureTarget,
                                    const TextureDesc* colour, std::uint32_t colourCount,
                                    const TextureDesc& depth, std::uint32_t flags) {
    if (FramebufferName() != 0 || !m_ownedColour.empty() || m_ownedDepth != nullptr) Destroy();
    m_flags.store(flags, std::memory_order_release);
    m_name = name != nullptr ? name : "";
    const bool quiet = (flags & RenderTargetQuiet) != 0;

    for (std::uint32_t i = 0; i < colourCount; ++i) {
        const TextureDesc& desc = colour[i];
        // Each description overwrites the size, so the last one wins, and a depth texture comes
        // after every colour: colour at 1280x720 with depth at 1024x1024 leaves 1024x1024.
        m_width = desc.width;
        m_height = static_cast<std::uint32_t>(desc.height);
        auto texture = std::make_unique<Texture>();
        bool made = false;
        // A kind MakeTexture does not know is no error: the colour texture is dropped and the
        // set-up goes on. The kind is the same for the whole loop, so then no colour texture is
        // made at all.
        if (!MakeTexture(*texture, textureTarget, desc, made)) continue;
        if (!made) {
            if (!quiet) {
                ReportAssert(nullptr, __FILE__, __LINE__, 0, "RT Colour %s", m_name.c_str());
                StopProgram();
            }
            texture.reset();
            Destroy();
            return false;
        }
        // The view holds plain pointers while m_ownedColour owns the textures. Growing that vector
        // moves the owners, not the textures, so the pointers stay good.
        m_requested.colour.push_back(texture.get());
        m_ownedColour.push_back(std::move(texture));
    }

    bool result = true;
    // Any other format means no depth texture: m_ownedDepth stays null and so does the view's
    // depth. A depth texture is 2D whatever textureTarget says.
    if (Texture::IsDepthFormat(depth.format)) {
        m_width = depth.width;
        m_height = static_cast<std::uint32_t>(depth.height);
        m_ownedDepth = std::make_unique<Texture>();
        result = m_ownedDepth->Create2D(depth) && result;
    }
    if (!result) {
        if (!quiet) {
            ReportAssert(nullptr, __FILE__, __LINE__, 0, "RT Depth %s", m_name.c_str());
            StopProgram();
        }
        Destroy();
        return false;
    }

    m_requested.depth = m_ownedDepth.get();
    const View requested = m_requested;
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    if (main != nullptr && main->IsRecording()) {
        // The framebuffer belongs to the render thread's context: quiet set-ups
        // wait there for the result, the others are recorded.
        if (quiet) {
            bool made = false;
            // Locals can be captured by reference because this call returns only after the request
            // is dealt with. made starts as false, so a request that a stopping render thread
            // never runs counts as a failure.
            main->RunOnRenderThread(
                [this, &requested, &made](ImmediateRenderContext&) {
                    m_active = requested;
                    made = CreateFramebuffer();
                },
                true);
            return made;
        }
        RegisterWithFrame();
        // The view is captured by value, since the replay comes after this function has returned.
        // True below therefore means only that the textures exist; an incomplete framebuffer is
        // reported from CreateFramebuffer during the replay.
        main->RunOrRecord([this, view = requested](ImmediateRenderContext&) {
            m_active = view;
            (void)CreateFramebuffer();
        });
        return true;
    }
    m_active = requested;
    if (!quiet) RegisterWithFrame();
    return CreateFramebuffer();
}

bool RenderTarget::CreateFramebuffer() {
    GlStateCache* const cache = ThreadGlCache();
    GenerateFramebuffer();
    const std::uint32_t framebuffer = FramebufferName();
    if (cache == nullptr || cache->BoundFramebuffer() != framebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    // A name of 0 is a failure from the start, because the checks below would then be asking about
    // the default framebuffer, which may well be complete.
    bool complete = framebuffer != 0;
    for (std::size_t i = 0; i < m_active.colour.size(); ++i) {
        m_active.colour[i]->AttachToFramebuffer(static_cast<std::uint32_t>(i), 0, 0,
                                                GL_TEXTURE_CUBE_MAP_POSITIVE_X);
        // Complete stands on the left so that GL is asked after each attachment, and one failure
        // sticks: a bad first texture followed by two good ones still gives false.
        complete = Complete() && complete;
    }
    if (m_active.depth != nullptr) {
        if (m_active.colour.empty()) {
            // Without a colour texture the draw and read buffers would name an attachment that is
            // not there, which some GL versions count as incomplete.
            gl.DrawBuffer(GL_NONE);
            gl.ReadBuffer(GL_NONE);
        }
        m_active.depth->AttachDepth(m_active.depth->Format() == DepthStencilFormat);
        complete = Complete() && complete;
    }
    // Back to what the state cache believes is bound, quiet or not: a
    // framebuffer bound behind its back would receive the next draws.
    gl.BindFramebuffer(GL_FRAMEBUFFER, cache != nullptr ? cache->BoundFramebuffer() : 0);

    if (complete) return true;
    if ((Flags() & RenderTargetQuiet) == 0) {
        ReportAssert(nullptr, __FILE__, __LINE__, 0, "RT Create %s", m_name.c_str());
        StopProgram();
    }
    Destroy();
    return false;
}

// The release is handed to the owner thread with a bare this, so from any other thread, or without
// a device, the target is first kept alive for the frame.
void RenderTarget::Destroy() {
    if (!GetRenderDevice() || !GetRenderDevice()->IsRenderThread()) KeepAliveForFrame();
    RunOnOwner([this](ImmediateRenderContext*) { ReleaseNames(); });
}

void RenderTarget::ReleaseNames() {
    // Out of the used set first: the frame's end walks it on the owner thread.
    LeaveUsedSet();
    GlRelease release;
    release.kind = GlObjectKind::Framebuffer;
    // Taking the name and zeroing it in one step means two calls cannot both release the same
    // framebuffer.
    release.handle = m_framebuffer.exchange(0, std::memory_order_acq_rel);
    // At once on the owner thread; from any other, where the framebuffer
    // lives (GlRelease.h), before the owned textures it may still attach.
    ReleaseGlObject(release);
    // Both views: the owned textures they may point at go now.
    m_active = {};
    m_requested = {};
    m_ownedColour.clear();
    m_ownedDepth.reset();
}

}  // namespace mrth::render
