/*
 * Declares the adapter that lets GraphicsApp drive the real render device through the
 * GraphicsDevice interface. The device and its contexts belong to the process, not to this object;
 * its own state is the primitive programs and the last surface size passed on. The render types
 * are only forward declared, so including this header does not pull in their definitions.
 */
#pragma once
// GraphicsApp's device over the process-wide RenderDevice and its main
// context.

#include <memory>

#include "platform/Window.h"
#include "platform/graphics/GraphicsDevice.h"

namespace mrth::render {
class ImmediateRenderContext;
class ShaderProgram;
template <typename Program>
class BasicPrimShaderSet;
}  // namespace mrth::render

namespace mrth {

class RenderDeviceAdapter final : public GraphicsDevice {
public:
    RenderDeviceAdapter();
    ~RenderDeviceAdapter() override;

    void CreateDeviceIfMissing() override;
    void InitGlobalCaches(const GlobalCacheSizes& sizes) override;
    [[nodiscard]] bool CreateMainContext(const render::ContextParams& params) override;
    bool HasMainContext() const override;
    bool IsMainContextUsable() const override;
    os::GlWindowHandle MainContextWindow() const override;
    void RegisterResource(render::DeviceResource& resource) override;
    void UnregisterResource(render::DeviceResource& resource) override;
    bool HasPrimShaders() const override;
    // The set is kept even when one of its programs fails, so HasPrimShaders then still returns
    // true.
    void CreatePrimShaders() override;
    void DeletePrimShaders() override;
    [[nodiscard]] bool LockThreadContext() override;
    void UnlockThreadContext() override;
    void SelectBackBuffer() override;
    [[nodiscard]] bool BeginFrame() override;
    void EndFrame() override;
    void Present() override;
    void UpdateBackBufferSize(Window& surface) override;
    void RunFrameEndHooks() override;
    bool SharesWorkerContexts() const override;
    void MoveWorkerContexts(os::GlWindowHandle window) override;
    // Skips a thread whose context is the main one; MoveMainContext switches that.
    void MoveThreadContext(os::GlWindowHandle window) override;
    void MoveMainContext(os::GlWindowHandle window) override;
    void ShutdownMainContext() override;
    void DestroyDevice() override;
    bool DeviceExists() const override;

private:
    // The device's main context; null without a device or context.
    static render::ImmediateRenderContext* MainContext();

    using PrimShaderSet = render::BasicPrimShaderSet<render::ShaderProgram>;
    // The set is an incomplete type here, so deletion goes through an operator defined where the
    // full type is included; the default deleter would not compile in sources that lack it.
    struct PrimShaderSetDeleter {
        void operator()(PrimShaderSet* set) const;
    };
    // The device is handed this raw pointer on registration, so the set must be deleted before the
    // device is destroyed.
    std::unique_ptr<PrimShaderSet, PrimShaderSetDeleter> m_primShaders;
    // The surface as the main context last followed it.
    SurfaceInfo m_surfaceInfo;
};

}  // namespace mrth
