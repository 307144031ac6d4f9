#pragma once
// The GL side of a render context: the platform context and its window, the
// owner thread, the version obtained, and (with the state cache proper) the
// GL state currently set on the context so draws change only what differs.
//
// Creation and initialisation run on the thread that will own the context;
// everything else runs on the owner thread, except Lock/Unlock, which any
// thread uses to make the context current on itself.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hal/render/ContextParams.h"
#include "platform/os/OsGlContextLayer.h"

namespace mrth::render {

class RenderTarget;
class Texture;

// The surface a context draws to, shared by a main context and its
// secondary contexts.
struct DeviceContextHolder {
    os::GlWindowHandle window;
    os::GlPixelFormat format;
};

// Serialises every context creation, deletion and make-current of the process.
std::mutex& GlContextMutex();

class GlStateCache {
public:
    GlStateCache();
    ~GlStateCache();
    GlStateCache(const GlStateCache&) = delete;
    GlStateCache& operator=(const GlStateCache&) = delete;

    // Creates the platform context (legacy first, then core versions from
    // 4.6 down) and makes it current. Failures stop the program.
    [[nodiscard]] bool CreateContext(const ContextParams& params);
    // Creates the context on the calling thread, which becomes its owner, and
    // readies it (probe, cleared swaps, swap interval). false leaves the
    // cache uninitialised.
    [[nodiscard]] bool Initialise(const ContextParams& params);
    // Set-up after the context exists: version, driver strings, the device's
    // capability probe for the first context, a new generation.
    void InitState();
    // Deletes the platform context and lets go of the surface.
    void DestroyContext();

    // Moves the context to another window and makes it current there; the
    // size follows the new window. Nothing for a null or the same window.
    bool SetWindow(os::GlWindowHandle window);

    // Makes the context current on the calling thread (counted). Threads
    // other than the main and render threads flush GL around lock and unlock.
    [[nodiscard]] bool Lock();
    void Unlock();

    // Presents the back buffer; a failure stops the program.
    void SwapBuffers();
    // Mode 1, 2, 3 give intervals 1, 2, 4; -1 gives -1 where late swaps may
    // tear, else 1; anything else 0. Only where swap control exists.
    void SetSwapInterval(std::int32_t mode);

    // Capability queries; the context is current.
    void GetGlVersion(std::int32_t& major, std::int32_t& minor);
    bool IsExtensionSupported(const char* name, std::int32_t glMajor);
    bool IsWglExtensionSupported(const char* name);
    std::vector<std::string> ListExtensions(std::int32_t glMajor);
    // DXT1 and DXT5 uploads; with srgb set, their sRGB forms too (srgb is
    // cleared when those fail).
    bool ProbeS3tcSupport(bool& srgb);
    // ETC2 uploads and a sub-image; wideSubImage is set when the driver
    // wants 32 bytes for a 4x4 sub-image block.
    bool ProbeEtc2Support(bool& srgb, bool& wideSubImage);

    // The cache's own vertex array, unless it is bound.
    void BindVertexArray();
    std::uint32_t BoundVertexArray() const { return m_vertexArray; }
    std::uint32_t OwnVertexArray() const { return m_ownVertexArray; }

    // Texture units: glActiveTexture only when the unit differs; a texture
    // is bound unless the unit holds its name already.
    void ActivateUnit(std::uint32_t unit);
    void BindTexture(std::uint32_t target, std::uint32_t name, std::uint32_t unit);
    std::uint32_t ActiveUnit() const { return m_activeUnit; }
    std::uint32_t UnitTexture(std::uint32_t unit) const {
        return unit < m_unitTextures.size() ? m_unitTextures[unit] : 0;
    }
    std::size_t UnitCount() const { return m_unitTextures.size(); }

    // Binds a render target's framebuffer (marking the target used); null
    // binds the back buffer.
    void BindRenderTarget(RenderTarget* target);
    std::uint32_t BoundFramebuffer() const { return m_framebuffer; }

    // The 1x1 magenta texture unit 0 holds after set-up and full resets.
    void CreateFallbackTexture();
    void ReleaseFallbackTexture();
    void BindFallbackTexture();
    const Texture* FallbackTexture() const { return m_fallbackTexture.get(); }
    RenderTarget* BoundTarget() const { return m_renderTarget; }

    bool IsInitialised() const { return m_notInitialised.load(std::memory_order_acquire) == 0; }
    void MarkUninitialised() { m_notInitialised.store(1, std::memory_order_release); }
    std::uint64_t OwnerThread() const { return m_ownerThread; }
    std::uint64_t Generation() const { return m_generation; }
    std::int32_t Major() const { return m_major; }
    std::int32_t Minor() const { return m_minor; }
    std::int32_t LockCount() const { return m_lockCount; }
    bool InFrame() const { return m_inFrame; }
    std::uint32_t Width() const { return m_params.width; }
    std::uint32_t Height() const { return m_params.height; }
    const ContextParams& Params() const { return m_params; }
    os::GlWindowHandle Window() const { return m_params.window; }
    os::GlContextHandle PlatformContext() const { return m_context; }
    const std::shared_ptr<DeviceContextHolder>& Holder() const { return m_holder; }
    std::int32_t SwapMode() const { return m_swapMode; }

private:
    bool SetupPixelFormat(DeviceContextHolder& holder, const ContextParams& params);
    void TryCoreVersions(const ContextParams& params);
    void ClearAndSwap();

    bool m_inFrame = false;
    // Until initialised: size 0, interval 0, 32/24/8 bits, threaded.
    ContextParams m_params;
    std::atomic<std::int32_t> m_notInitialised{1};
    std::uint64_t m_ownerThread = 0;
    std::uint64_t m_generation = 1;
    std::int32_t m_major = 0;
    std::int32_t m_minor = 0;
    std::int32_t m_lockCount = 0;
    std::shared_ptr<DeviceContextHolder> m_holder;
    os::GlContextHandle m_context = nullptr;
    std::int32_t m_swapMode = 0;
    std::uint32_t m_vertexArray = 0;
    std::uint32_t m_ownVertexArray = 0;
    std::uint32_t m_activeUnit = 0;
    std::vector<std::uint32_t> m_unitTextures;
    std::vector<std::uint32_t> m_unitTargets;
    RenderTarget* m_renderTarget = nullptr;
    std::uint32_t m_framebuffer = 0;
    std::unique_ptr<Texture> m_fallbackTexture;
};

}  // namespace mrth::render
