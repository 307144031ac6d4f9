// Render targets: the two attachment views, attachment changes,
// invalidation, frame keeping and the used set.
#include "hal/render/RenderTarget.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/Texture.h"

namespace mrth::render {
namespace {

// Holds plain pointers without ownership, so a target has to be erased before its memory goes;
// every access takes the mutex.
struct UsedSet {
    std::mutex mutex;
    std::set<RenderTarget*> targets;
};

UsedSet& Used() {
    static UsedSet set;
    return set;
}

// Without a device no thread counts as the owner, so CurrentView then falls back to the requested
// view.
bool OnOwnerThread() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr && device->IsRenderThread();
}

bool HasName(const Texture* texture) {
    return texture != nullptr && texture->GlName() != 0;
}

}  // namespace

std::shared_ptr<RenderTarget> RenderTarget::Create() {
    // The constructor is private, which rules out std::make_shared; the target is built with new
    // inside this member instead.
    std::shared_ptr<RenderTarget> target(new RenderTarget());
    // Weak: a strong self reference would keep every target forever.
    target->m_self = target;
    return target;
}

RenderTarget::~RenderTarget() {
    ReleaseNames();
}

// The reference is to the live member, not a snapshot: on the same thread a later attachment
// change shows through it.
const RenderTarget::View& RenderTarget::CurrentView() const {
    return OnOwnerThread() ? m_active : m_requested;
}

bool RenderTarget::HasColourTargets() const {
    return !CurrentView().colour.empty();
}

bool RenderTarget::HasDepthStencil() const {
    return CurrentView().depth != nullptr;
}

bool RenderTarget::HasStencil() const {
    const Texture* const depth = CurrentView().depth;
    return depth != nullptr && depth->Format() == DepthStencilFormat;
}

Texture* RenderTarget::GetDepthStencilTexture() {
    KeepAliveForFrame();
    return CurrentView().depth;
}

const std::vector<Texture*>& RenderTarget::ColourTextures() const {
    return CurrentView().colour;
}

// An empty colour list passes all_of and a missing depth texture is accepted, so a target with no
// attachments counts as ready.
bool RenderTarget::IsReady() const {
    const View& view = CurrentView();
    const bool coloursReady = std::all_of(view.colour.begin(), view.colour.end(), HasName);
    return coloursReady && (view.depth == nullptr || HasName(view.depth));
}

// The frame takes a shared pointer, so dropping the last outside one while commands are still
// waiting does not destroy the target under them.
void RenderTarget::KeepAliveForFrame() {
    if ((Flags() & RenderTargetPooled) != 0 || OnOwnerThread()) return;
    // Only a main context that records for a render thread of its own
    // replays later; the frame that records this target's use holds it.
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    if (main == nullptr || !main->IsRecording()) return;
    // The lock yields null once the last shared pointer is gone, as during destruction; there is
    // then nothing left to keep.
    if (std::shared_ptr<RenderTarget> self = m_self.lock())
        main->AddFrameResource(std::move(self), 0);
}

// A recorded step runs after its caller has returned, so steps must capture their arguments by
// value. They also capture the bare target, which is why the callers here run RegisterWithFrame
// first.
void RenderTarget::RunOnOwner(std::function<void(ImmediateRenderContext*)> step) {
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    if (main != nullptr && main->IsRecording()) {
        main->RunOrRecord(
            [step = std::move(step)](ImmediateRenderContext& context) { step(&context); });
        return;
    }
    // Any other thread works on its own context, or on what is current there.
    step(device != nullptr ? device->ThreadContext() : nullptr);
}

// Without a context there is nothing to ask about readiness, so the object is taken as usable.
bool RenderTarget::Usable(ImmediateRenderContext* context, const void* object) {
    return context == nullptr || context->IsResourceReady(object);
}

void RenderTarget::BindOn(ImmediateRenderContext* context) {
    if (context != nullptr) {
        context->Gl().BindRenderTarget(this);
    } else {
        gl.BindFramebuffer(GL_FRAMEBUFFER, FramebufferName());
    }
}

void RenderTarget::RegisterWithFrame() {
    KeepAliveForFrame();
}

// Marking a target several times in a frame leaves one entry, so its frame ends once.
void RenderTarget::MarkUsed() {
    if ((Flags() & RenderTargetNeverUsed) != 0) return;
    UsedSet& used = Used();
    const std::lock_guard lock(used.mutex);
    used.targets.insert(this);
}

void RenderTarget::LeaveUsedSet() {
    UsedSet& used = Used();
    const std::lock_guard lock(used.mutex);
    used.targets.erase(this);
}

void RenderTarget::EndFrameForUsedTargets() {
    UsedSet& used = Used();
    const std::lock_guard lock(used.mutex);
    for (RenderTarget* const target : used.targets) {
        // A target without a framebuffer has nothing to end, yet it still leaves the set with the
        // others below.
        if (target->FramebufferName() != 0) target->EndFrame();
    }
    used.targets.clear();
}

// The pointer is only compared, never followed; the cast is there because the set stores non-const
// pointers.
bool RenderTarget::IsInUsedSet(const RenderTarget* target) {
    UsedSet& used = Used();
    const std::lock_guard lock(used.mutex);
    return used.targets.count(const_cast<RenderTarget*>(target)) != 0;
}

std::size_t RenderTarget::UsedSetSize() {
    UsedSet& used = Used();
    const std::lock_guard lock(used.mutex);
    return used.targets.size();
}

// Works on whatever is bound to GL_FRAMEBUFFER, so the caller binds this target first, as
// SetColourAttachments does through BindOn. The position in the list is the attachment index
// passed on.
void RenderTarget::AttachColours(const std::vector<Texture*>& textures) {
    if (textures.empty()) {
        // No colour target: what was attached must not keep receiving draws.
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        return;
    }
    for (std::size_t i = 0; i < textures.size(); ++i) {
        textures[i]->AttachToFramebuffer(static_cast<std::uint32_t>(i), 0, 0,
                                         GL_TEXTURE_CUBE_MAP_POSITIVE_X);
        (void)gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    }
}

// Needs the target's framebuffer bound, like AttachColours. Null detaches both depth and stencil,
// since either may be left from the texture attached before.
void RenderTarget::AttachDepth(Texture* texture) {
    if (texture == nullptr) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        return;
    }
    const bool stencil = texture->Format() == DepthStencilFormat;
    texture->AttachDepth(stencil);
    // A depth-only texture replacing a depth-stencil one leaves no stencil.
    if (!stencil) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    }
    (void)gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
}

// The comparison uses the requested view, which changes at once, not the active one, which may lag
// behind while steps are recorded. The step carries its own copy of the list, so a second change
// before the replay cannot alter what the first one attaches.
bool RenderTarget::SetColourAttachments(std::span<Texture* const> textures) {
    RegisterWithFrame();
    if (std::equal(textures.begin(), textures.end(), m_requested.colour.begin(),
                   m_requested.colour.end())) {
        return true;
    }
    m_requested.colour.assign(textures.begin(), textures.end());
    // The owner thread's step: at once there, else recorded with the list.
    RunOnOwner([this, list = m_requested.colour](ImmediateRenderContext* context) {
        // Stored before the early returns, so the active view holds the new list even when nothing
        // can be attached yet.
        m_active.colour = list;
        if (FramebufferName() == 0) return;
        // One texture that is null, unnamed or not ready holds back the whole list: with {A, B}
        // and only A named, neither is attached by this step.
        for (Texture* const texture : m_active.colour) {
            if (!HasName(texture) || !Usable(context, texture)) return;
        }
        BindOn(context);
        AttachColours(m_active.colour);
    });
    return true;
}

bool RenderTarget::SetColourTarget(Texture* texture) {
    if (texture == nullptr) return SetColourAttachments({});
    Texture* const list[] = {texture};
    return SetColourAttachments(list);
}

// Follows the same two-view scheme as SetColourAttachments, with a single pointer in place of the
// list.
bool RenderTarget::SetDepthAttachment(Texture* texture) {
    RegisterWithFrame();
    if (texture == m_requested.depth) return true;
    m_requested.depth = texture;
    RunOnOwner([this, texture](ImmediateRenderContext* context) {
        m_active.depth = texture;
        if (FramebufferName() == 0) return;
        // Null passes this check on purpose: it has to reach AttachDepth, which then detaches the
        // old texture.
        if (texture != nullptr && (!HasName(texture) || !Usable(context, texture))) return;
        BindOn(context);
        AttachDepth(texture);
    });
    return true;
}

void RenderTarget::Invalidate() {
    RegisterWithFrame();
    // Readiness is asked for the target itself when the step runs, not when Invalidate is called,
    // because a recorded step may run much later.
    RunOnOwner([this](ImmediateRenderContext* context) {
        if (Usable(context, this)) InvalidateNow();
    });
}

// Takes one of two routes. When the calling thread's cache shows this framebuffer as bound and the
// driver supports it, the attachment points are invalidated; otherwise the textures are, if that
// is supported. With neither capability nothing happens, which is harmless because invalidation is
// only a hint.
void RenderTarget::InvalidateNow() {
    const RenderDevice* const device = GetRenderDevice();
    if (device == nullptr) return;
    const DeviceCapabilities& caps = device->Caps();
    const GlStateCache* const cache = ThreadGlCache();
    const std::uint32_t framebuffer = FramebufferName();
    // glInvalidateFramebuffer acts on the bound framebuffer, so without this match it would
    // discard the contents of another target.
    if (framebuffer != 0 && cache != nullptr && cache->BoundFramebuffer() == framebuffer &&
        caps.framebufferInvalidation) {
        const auto invalidate = [](GLenum point) {
            gl.InvalidateFramebuffer(GL_FRAMEBUFFER, 1, &point);
        };
        if (!m_active.colour.empty()) invalidate(GL_COLOR_ATTACHMENT0);
        if (m_active.depth != nullptr) invalidate(GL_DEPTH_ATTACHMENT);
        // Only DepthStencilFormat has a stencil part, so a depth-only texture leaves the stencil
        // point alone.
        if (m_active.depth != nullptr && m_active.depth->Format() == DepthStencilFormat) {
            invalidate(GL_STENCIL_ATTACHMENT);
        }
        return;
    }
    if (!caps.textureInvalidation) return;
    for (Texture* const texture : m_active.colour) {
        if (HasName(texture)) texture->Invalidate();
    }
    Texture* const depth = CurrentView().depth;
    if (m_ownedDepth != nullptr && HasName(depth)) depth->Invalidate();
}

}  // namespace mrth::render
