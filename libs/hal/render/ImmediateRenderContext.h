#pragma once
// The object everything is drawn through: one main context per device and
// one per worker thread. This client runs its main context on the main
// thread, so every operation runs at once on the thread that holds it: each
// asks IsRecording first, which is false for such a context. (Recorded forms
// belong to contexts with a render thread of their own.)
//
// Drawing operations and frames run on the context's owner thread only.

#include <atomic>
#include <functional>

#include "hal/render/ContextParams.h"
#include "hal/render/DeviceResource.h"
#include "hal/render/GlStateCache.h"

namespace mrth::render {

class DrawCall;
class RenderTarget;
class ShaderProgram;
struct Viewport;

constexpr std::int32_t ContextResourceKind = 1;

// Where a blit puts the source in the bound target.
struct BlitRegion {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class ImmediateRenderContext : public DeviceResource {
public:
    ImmediateRenderContext();
    // Deletes the GL context (marked uninitialised first).
    ~ImmediateRenderContext() override;

    // Makes the context the calling thread's own and initialises its GL side
    // there. Contexts on a render thread of their own are not made here:
    // threaded parameters give false.
    [[nodiscard]] bool Initialise(const ContextParams& params);
    // Lets every device resource release its GL objects, then the state
    // cache its own; the context stays until destroyed.
    void Shutdown();
    // The state cache's default objects and the device's vertex arrays, on
    // the owner thread.
    void ReleaseGpuObjects() override { m_gl.ReleaseGpuObjects(); }

    [[nodiscard]] bool Lock() { return m_gl.Lock(); }
    void Unlock() { m_gl.Unlock(); }

    // True when GL work must be recorded for the context's render thread:
    // never for a context without one.
    bool IsRecording() const { return m_threaded; }

    // Drawing.
    void SetViewports(const Viewport* viewports, std::size_t count);
    void SetScissor(bool enable, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height);
    // Null is the window's back buffer. A target is bound once ready; it
    // becomes the pass target the clears and blits check either way.
    void SetRenderTarget(RenderTarget* target);
    // Clears and blits act only while the pass target is the bound one and
    // ready (the back buffer always is).
    void ClearColour(const float rgba[4]);
    // ClearDepthFlag and ClearStencilFlag; stencil goes to 0, where the
    // target has stencil.
    void ClearDepthStencil(float depth, std::uint32_t flags);
    void BlitRenderTarget(RenderTarget* source, std::uint32_t mask, const BlitRegion& region);
    void SetProgram(ShaderProgram* program);
    // Dropped after a draw whose resources were not ready (the skip-draw flag).
    void DrawArrays(std::uint32_t mode, std::int32_t first, std::int32_t count);
    // Applies a draw's vertex input, pipeline and pass (viewports, scissor,
    // target, requested clears), then resets the caller's clear requests.
    void Submit(DrawCall& call);
    // Moves the context to another window, made current there.
    bool SetWindow(os::GlWindowHandle window);

    // Frames.
    // False only when not forced and the context is not initialised.
    [[nodiscard]] bool BeginFrame(bool force);
    // done, when set, runs once the frame's work has run, with the context.
    void EndFrame(const std::function<void(ImmediateRenderContext&)>& done);
    // Shows the back buffer; a failed swap stops the program.
    void Present();
    // Closes a frame (one forced open when none is; it is never shown) and
    // waits until the GPU is idle.
    void Finish();
    // Follows the window's size: false when it did not change; else every
    // registered resource hears of the new size and the back buffer becomes
    // the pass target.
    [[nodiscard]] bool UpdateBackBufferSize();

    GlStateCache& Gl() { return m_gl; }
    const GlStateCache& Gl() const { return m_gl; }
    bool IsShuttingDown() const { return m_shuttingDown.load(std::memory_order_acquire); }
    bool InFrame() const { return m_inFrame; }
    bool PresentFlag() const { return m_present; }
    bool SkipDraw() const { return m_skipDraw; }
    // A draw whose resources are not ready sets this; the next DrawArrays is dropped.
    void SetSkipDraw() { m_skipDraw = true; }
    RenderTarget* PassTarget() const { return m_passTarget; }

private:
    // The guard shared by clears and blits.
    bool PassTargetIsBound() const;
    void ClearDepthStencilTo(float depth, std::int32_t stencil, std::uint32_t flags);

    GlStateCache m_gl;
    bool m_threaded = false;  // a render thread replays recorded work
    bool m_present = true;
    bool m_inFrame = false;
    bool m_skipDraw = false;
    RenderTarget* m_passTarget = nullptr;
    std::atomic<bool> m_shuttingDown{false};
};

}  // namespace mrth::render
