#pragma once
// The object everything is drawn through: one main context per device and
// one per worker thread. This client runs its main context on the main
// thread, so every operation runs at once on the thread that holds it.

#include <atomic>

#include "hal/render/ContextParams.h"
#include "hal/render/DeviceResource.h"
#include "hal/render/GlStateCache.h"

namespace mrth::render {

constexpr std::int32_t ContextResourceKind = 1;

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

    GlStateCache& Gl() { return m_gl; }
    const GlStateCache& Gl() const { return m_gl; }
    bool IsShuttingDown() const { return m_shuttingDown.load(std::memory_order_acquire); }

private:
    GlStateCache m_gl;
    std::atomic<bool> m_shuttingDown{false};
};

}  // namespace mrth::render
