#pragma once
// What GraphicsApp asks of the render device and its main context. The
// program uses RenderDeviceAdapter (device/) over the process-wide
// RenderDevice; tests hand in a recording fake. Called on the main thread only.

#include <array>
#include <cstdint>

#include "hal/render/ContextParams.h"
#include "hal/render/DeviceResource.h"
#include "platform/os/OsGlWindow.h"

namespace mrth {

class Window;

// Reservation counts of the device-wide caches, in RenderDevice's order:
// vertex stages, fragment stages, compute stages, shared resources, small
// entries, and the last list.
using GlobalCacheSizes = std::array<std::uint32_t, 6>;

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    // Makes the process-wide device when none exists.
    virtual void CreateDeviceIfMissing() = 0;

    virtual void InitGlobalCaches(const GlobalCacheSizes& sizes) = 0;
    [[nodiscard]] virtual bool CreateMainContext(const render::ContextParams& params) = 0;
    virtual bool HasMainContext() const = 0;
    // The main context exists and its GL side is initialised.
    virtual bool IsMainContextUsable() const = 0;
    // The window the main context draws to (empty without one).
    virtual os::GlWindowHandle MainContextWindow() const = 0;

    // Each does nothing when the resource is already in the wanted state.
    virtual void RegisterResource(render::DeviceResource& resource) = 0;
    virtual void UnregisterResource(render::DeviceResource& resource) = 0;

    // The built-in primitive programs: made once, registered with the device.
    virtual bool HasPrimShaders() const = 0;
    virtual void CreatePrimShaders() = 0;
    virtual void DeletePrimShaders() = 0;

    // Makes the calling thread's context current; false when nothing was
    // locked (no context, or one whose work this thread must record).
    [[nodiscard]] virtual bool LockThreadContext() = 0;
    virtual void UnlockThreadContext() = 0;

    // The main context's frame.
    virtual void SelectBackBuffer() = 0;
    [[nodiscard]] virtual bool BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void Present() = 0;
    // The main context follows the size of surface (Window::UpdateSurfaceInfo).
    virtual void UpdateBackBufferSize(Window& surface) = 0;
    virtual void RunFrameEndHooks() = 0;

    // Moving to another surface: worker contexts (only where the device
    // shares contexts with workers; each keeps its own hidden window and is
    // made current there again; returns once every worker has),
    // the calling thread's own context when it is not the main one, and
    // the main context on its owner thread.
    virtual bool SharesWorkerContexts() const = 0;
    virtual void MoveWorkerContexts(os::GlWindowHandle window) = 0;
    virtual void MoveThreadContext(os::GlWindowHandle window) = 0;
    virtual void MoveMainContext(os::GlWindowHandle window) = 0;

    // Shutdown: the main context releases every device resource; then the
    // device itself goes (with its caches) and its global pointer clears.
    virtual void ShutdownMainContext() = 0;
    virtual void DestroyDevice() = 0;
    virtual bool DeviceExists() const = 0;
};

}  // namespace mrth
