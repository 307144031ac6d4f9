#pragma once
// A GL framebuffer with its colour and depth-stencil attachments. Targets
// are always held by shared pointers (Create); they are set up empty, with
// attachments chosen later from existing textures, or together with
// textures the target makes and owns.
//
// Attachments have two views: the one the thread recording draws asks for
// and the one attached on the main context's owner thread, which sees the
// latter (every other thread the former). A main context with a render
// thread of its own gets the owner steps recorded; this client's main
// context runs every step at once on the calling thread, so both views move
// together.
//
// One colour attachment point exists (GL_COLOR_ATTACHMENT0); depth goes to
// GL_DEPTH_ATTACHMENT, and to GL_STENCIL_ATTACHMENT too for format 14.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hal/render/GpuResourceHeader.h"

namespace mrth::render {

// The depth format with a stencil (depth 24, stencil 8).
inline constexpr std::uint32_t DepthStencilFormat = 14;

class ImmediateRenderContext;
class Texture;
struct TextureDesc;

// Flag values.
constexpr std::uint32_t RenderTargetNeverUsed = 1;  // never enters the used set
constexpr std::uint32_t RenderTargetPooled = 2;     // held by a pool, not kept by frames
constexpr std::uint32_t RenderTargetQuiet = 8;      // failures returned, not fatal

class RenderTarget {
public:
    // A target with its self reference set.
    static std::shared_ptr<RenderTarget> Create();
    // Destroys the framebuffer and the owned textures; on a thread other
    // than the main context's owner they are deleted there (GlRelease.h).
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Clears flags and name and makes the framebuffer; attachments follow.
    void InitEmpty();
    // Makes colourCount colour textures (of the kind textureTarget asks for)
    // and, for a depth format, a depth texture, then the framebuffer. A
    // failure stops the program, or with RenderTargetQuiet returns false
    // and leaves no framebuffer behind.
    [[nodiscard]] bool InitWithTextures(const char* name, std::uint32_t textureTarget,
                                        const TextureDesc* colour, std::uint32_t colourCount,
                                        const TextureDesc& depth, std::uint32_t flags);

    // Replaces the colour attachments; the same list again changes nothing.
    // Textures without a GL name yet are attached by the next change.
    bool SetColourAttachments(std::span<Texture* const> textures);
    // A list of that one texture, or an empty list for null.
    bool SetColourTarget(Texture* texture);
    bool SetDepthAttachment(Texture* texture);

    // Lets the driver discard the contents: the attachments of a bound
    // framebuffer, else the textures themselves.
    void Invalidate();
    // The frame's end for a target that was bound during the frame.
    void EndFrame() { Invalidate(); }

    // Deletes the framebuffer (unbinding it when bound) and the owned
    // textures, clears the attachments and leaves the used set.
    void Destroy();

    bool HasColourTargets() const;
    bool HasDepthStencil() const;
    bool HasStencil() const;
    // The current view's depth texture; the target is kept for the frame.
    Texture* GetDepthStencilTexture();
    const std::vector<Texture*>& ColourTextures() const;
    // Every attached texture has a GL name.
    bool IsReady() const;

    // Keeps the target alive until the frame that uses it has been
    // replayed; nothing for pooled targets and on the owner thread.
    void KeepAliveForFrame();
    // Adds the target to the used set (unless RenderTargetNeverUsed).
    void MarkUsed();
    // Ends the frame of every target in the used set and empties it. The
    // visit runs under the set's mutex: it must not mark or destroy targets.
    static void EndFrameForUsedTargets();
    static bool IsInUsedSet(const RenderTarget* target);
    static std::size_t UsedSetSize();

    std::uint32_t FramebufferName() const { return m_framebuffer.load(std::memory_order_acquire); }
    std::uint32_t Flags() const { return m_flags.load(std::memory_order_acquire); }
    void SetFlag(std::uint32_t flag) { m_flags.fetch_or(flag, std::memory_order_acq_rel); }
    void ClearFlag(std::uint32_t flag) { m_flags.fetch_and(~flag, std::memory_order_acq_rel); }
    const std::string& Name() const { return m_name; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    const GpuResourceHeader& Header() const { return m_header; }

private:
    struct View {
        std::vector<Texture*> colour;
        Texture* depth = nullptr;
    };

    RenderTarget() = default;
    // The main context's owner thread sees the attached view.
    const View& CurrentView() const;
    void RegisterWithFrame();
    // Runs a step of the owner thread's view: recorded for the render thread
    // when the caller records for one, else at once with the calling
    // thread's context (null: the one current there).
    static void RunOnOwner(std::function<void(ImmediateRenderContext*)> step);
    static bool Usable(ImmediateRenderContext* context, const void* object);
    void BindOn(ImmediateRenderContext* context);
    void InvalidateNow();
    void GenerateFramebuffer();
    // Attaches the active view to a new framebuffer; false when incomplete.
    bool CreateFramebuffer();
    void AttachColours(const std::vector<Texture*>& textures);
    void AttachDepth(Texture* texture);
    // Leaves the used set and lets go of the framebuffer and the owned
    // textures: deleted at once on the owner thread, else where they may be
    // (GlRelease.h). The destructor's step on any thread.
    void ReleaseNames();
    void LeaveUsedSet();

    GpuResourceHeader m_header;
    std::weak_ptr<RenderTarget> m_self;
    View m_requested;
    View m_active;
    std::vector<std::unique_ptr<Texture>> m_ownedColour;
    std::unique_ptr<Texture> m_ownedDepth;
    std::atomic<std::uint32_t> m_flags{0};
    std::string m_name;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::atomic<std::uint32_t> m_framebuffer{0};
};

}  // namespace mrth::render
