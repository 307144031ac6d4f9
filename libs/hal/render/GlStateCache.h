#pragma once
// The GL side of a render context: the platform context and its window, the
// owner thread, the version obtained, and the GL state currently set on the
// context, so that draws change only what differs: the depth-stencil,
// raster and blend blocks, the bound framebuffer, program, vertex array and
// buffers, uniform-buffer bindings, textures per unit, viewport and scissor.
// It also owns the context's default objects: its own vertex array and the
// fallback texture on unit 0.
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
#include "hal/render/SmallVector.h"
#include "hal/render/StateRecords.h"
#include "hal/render/Viewport.h"
#include "platform/os/OsGlContextLayer.h"

namespace mrth::render {

struct GpuBuffer;
struct PipelineBinding;
class RenderTarget;
class ShaderProgram;
class StorageCopyShaders;
class Texture;
class TextureCopyShaders;
class VertexInputBinding;
class VertexLayout;
struct TextureBinding;

// Flags of ClearDepthStencil.
constexpr std::uint32_t ClearDepthFlag = 2;
constexpr std::uint32_t ClearStencilFlag = 4;

// Flags of Blit.
constexpr std::uint32_t BlitDepth = 0x100;
constexpr std::uint32_t BlitColour = 0x4000;
constexpr std::uint32_t BlitNoResolve = 0x10000000;
constexpr std::uint32_t BlitNoFramebufferBlit = 0x40000000;

// Vertex buffer slots of a draw, one per stream.
constexpr std::size_t VertexStreamSlots = 8;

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
    // Set-up after the context exists: version, the device's capability
    // probe for the first context, a new generation and the default objects,
    // then a reset of the fixed-function state.
    void InitState();
    // Back to the defaults: the first standard presets applied outright,
    // scissor and dither off, the viewport over the back buffer, pack and
    // unpack alignment 1. full also clears every binding: no program,
    // buffers or textures, the default framebuffer, unit 0 active.
    void ResetState(bool full);
    // Lets go of the default objects and of the device's vertex arrays;
    // before the context goes away.
    void ReleaseGpuObjects();
    // Forgets the cached state, deletes the platform context and lets go of
    // the surface.
    void DestroyContext();

    // Moves the context to another window and makes it current there; the
    // size follows the new window. Nothing for a null or the same window.
    bool SetWindow(os::GlWindowHandle window);

    // Makes the context current on the calling thread (counted). Threads
    // other than the main and render threads flush GL around lock and unlock.
    [[nodiscard]] bool Lock();
    void Unlock();

    // Presents the back buffer; a failure (the platform's, a lost context
    // or a GL error raised by the swap) stops the program.
    void SwapBuffers();

    // Per-frame counts of draws, triangles and copies.
    struct FrameCounters {
        std::uint64_t draws = 0;
        std::uint64_t triangles = 0;
        std::uint64_t copies = 0;
    };
    static constexpr std::uint32_t AverageWindowFrames = 60;
    // Counts the frame, closes the last frame's counts (the averages move
    // once per 60 frames) and, when initialised, resets the state without
    // bindings to the first presets. Returns whether the context is
    // initialised.
    [[nodiscard]] bool BeginFrame();
    // Frames begun on this context (owner thread).
    std::uint64_t FrameNumber() const { return m_frameNumber; }
    // Ends the used render targets' frame and binds the window's back
    // buffer again (when initialised).
    void EndFrame();
    // The last complete frame's counts and lines, and the averages over the
    // last complete window of 60 frames.
    const FrameCounters& LastFrameCounts() const { return m_lastFrame; }
    std::uint64_t LastFrameLines() const { return m_lastFrameLines; }
    const FrameCounters& AverageCounts() const { return m_averages; }
    // The window's size into the parameters; true when it changed.
    bool SetSize(std::uint32_t width, std::uint32_t height);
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

    // The fixed-function blocks: applied outright, or only when some field
    // differs from the cached record.
    void ApplyDepthStencil(const DepthStencilState& state);
    void ApplyRaster(const RasterState& state);
    void ApplyBlend(const BlendState& state);
    void ApplyDepthStencilIfChanged(const DepthStencilState& state);
    void ApplyRasterIfChanged(const RasterState& state);
    void ApplyBlendIfChanged(const BlendState& state);

    // Blocks, program, buffer bindings and textures of a pipeline; null
    // applies a default one.
    void ApplyPipeline(const PipelineBinding* binding);
    // Null unbinds. The program's last use is stamped with the frame number.
    void UseProgram(ShaderProgram* program);

    // A draw's vertex input: null binds the cache's own vertex array; a
    // binding through a cached vertex array where the device has them.
    void BindVertexInput(VertexInputBinding* binding);
    // The buffers and attributes of a binding on the own vertex array,
    // bypassing the device's vertex-array cache.
    void BindVertexInputDirect(const VertexInputBinding& binding);
    // Attribute arrays of a layout on the own vertex array, from the stream
    // buffers last bound through BindVertexInput.
    void SetupVertexAttributes(const VertexLayout& layout);
    // The cache's own vertex array, unless it is bound.
    void BindVertexArray();
    // Binds a vertex array unless it is the bound one.
    void BindVertexArray(std::uint32_t name);
    std::uint32_t BoundVertexArray() const { return m_vertexArray; }
    std::uint32_t OwnVertexArray() const { return m_ownVertexArray; }

    // Null binds 0. Rebinding the bound buffer is skipped only where the
    // device caches these bindings.
    void BindUniformBuffer(std::uint32_t index, const GpuBuffer* buffer);

    // Binds a texture on a unit unless the unit holds it already.
    void BindTexture(const Texture* texture, std::uint32_t unit);
    void BindTexture(std::uint32_t target, std::uint32_t name, std::uint32_t unit);
    // One entry of a pipeline's texture list: the texture goes to unit
    // index + 1 (unit 0 stays the cache's), with its sampler state and the
    // program's sampler uniform. Nothing for a texture without a GL name,
    // or past the device's texture units.
    void BindTextureEntry(std::uint32_t index, const TextureBinding& entry, ShaderProgram* program);
    void ActivateUnit(std::uint32_t unit);

    // Binds a render target's framebuffer; null binds the back buffer.
    void BindRenderTarget(RenderTarget* target);

    // One viewport slot: further viewports of a list are not applied.
    void SetViewports(const Viewport* viewports, std::size_t count);
    void SetScissor(bool enable, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height);
    // ClearDepthFlag: depth. ClearStencilFlag: stencil, where the bound
    // target has a stencil format (or the back buffer stencil bits).
    void ClearDepthStencil(float depth, std::int32_t stencil, std::uint32_t flags);
    // glDrawArrays, counted.
    void DrawArrays(std::uint32_t mode, std::int32_t first, std::int32_t count);
    // The same in two steps, for a caller that issues the call itself (the
    // replay of recorded draws, without a call per draw): whether the draw
    // goes to the driver as one call, and its count once issued.
    static bool DrawsInOneCall(std::uint32_t mode, std::int32_t count) {
        return mode != ModeTriangles || count <= TriangleListPiece;
    }
    void CountDraw(std::uint32_t mode, std::int32_t count) {
        ++m_drawCount;
        const auto vertices = static_cast<std::uint64_t>(count > 0 ? count : 0);
        if (mode == ModeTriangles || mode == ModeTriangleStrip) m_triangleCount += vertices / 3;
        if (mode == ModeLines || mode == ModeLineStrip) m_lineCount += vertices / 2;
    }
    // The GL modes the counts look at (checked against GL's in the source).
    static constexpr std::uint32_t ModeLines = 0x0001;
    static constexpr std::uint32_t ModeLineStrip = 0x0003;
    static constexpr std::uint32_t ModeTriangles = 0x0004;
    static constexpr std::uint32_t ModeTriangleStrip = 0x0005;
    // A long triangle list goes to the driver in pieces of this many
    // vertices. The software driver's geometry stage resets every vertex of
    // a draw each time its small output buffer fills, so one draw's cost
    // grows with the square of its length (half the main thread's time for
    // the world scene); pieces cost a hardware driver a few calls and change
    // no pixel, as the triangles of a list are independent and stay in order.
    static constexpr std::int32_t TriangleListPiece = 384;
    // Copies the bound target (or back buffer) to the destination (null:
    // the back buffer) at x, y: an image copy where both sides match, else
    // a framebuffer blit, else a draw with the texture copy programs (a
    // bound target's textures only). Returns false when nothing was copied.
    bool Blit(RenderTarget* destination, std::uint32_t flags, std::int32_t x, std::int32_t y);

    // The copy programs of a context that shares no objects (null for a
    // shared context or before set-up).
    TextureCopyShaders* CopyShaders() { return m_copyShaders.get(); }
    // The storage copy set, built with the copy programs; null where the
    // device has no storage buffers, for a shared context or before set-up.
    StorageCopyShaders* StorageCopies();

    // Cached state, for tests and the frame logic.
    const DepthStencilState& CachedDepthStencil() const { return m_depthStencil; }
    const RasterState& CachedRaster() const { return m_raster; }
    const BlendState& CachedBlend() const { return m_blend; }
    std::uint32_t BoundProgram() const { return m_program; }
    std::uint32_t BoundFramebuffer() const { return m_framebuffer; }
    RenderTarget* BoundTarget() const { return m_renderTarget; }
    std::uint32_t ActiveUnit() const { return m_activeUnit; }
    std::uint32_t UnitTexture(std::uint32_t unit) const {
        return unit < m_unitTextures.size() ? m_unitTextures[unit] : 0;
    }
    std::size_t UnitCount() const { return m_unitTextures.size(); }
    std::uint32_t EnabledAttributeCount() const { return m_enabledAttributes; }
    const Viewport& CachedViewport() const { return m_viewport; }
    // Counts of the frame so far.
    std::uint64_t DrawCount() const { return m_drawCount; }
    std::uint64_t TriangleCount() const { return m_triangleCount; }
    std::uint64_t LineCount() const { return m_lineCount; }
    std::uint64_t CopyCount() const { return m_copyCount; }

    // The 1x1 magenta texture unit 0 holds after set-up and full resets.
    // Made anew each time: frames still replaying may hold the last one.
    void CreateFallbackTexture();
    // Drops the cache's reference; the texture goes once no frame holds it.
    void ReleaseFallbackTexture();
    void BindFallbackTexture();
    const Texture* FallbackTexture() const;
    // A reference for a frame that may sample it; any thread.
    std::shared_ptr<const Texture> SharedFallbackTexture() const;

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
    void CreateDefaultObjects();
    void EnableDriverFeatures();
    // The cached state back to its defaults, without GL calls.
    void ResetCachedState(bool full);
    void SizeUnitTables();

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

    // Cached GL state. The render target is null for the back buffer.
    RenderTarget* m_renderTarget = nullptr;
    std::uint32_t m_framebuffer = 0;
    std::uint32_t m_program = 0;
    // Attribute arrays enabled on the own vertex array.
    std::uint32_t m_enabledAttributes = 0;
    // Stream and index buffer names of the last uncached vertex input.
    std::uint32_t m_streamBuffers[VertexStreamSlots] = {};
    std::uint32_t m_indexBuffer = 0;
    SmallVector<std::uint32_t, 24> m_uniformBuffers;
    DepthStencilState m_depthStencil;
    RasterState m_raster;
    BlendState m_blend;
    std::uint32_t m_activeUnit = 0;
    SmallVector<std::uint32_t, 32> m_unitTextures;
    SmallVector<std::uint32_t, 32> m_unitTargets;
    Viewport m_viewport;
    bool m_scissorEnabled = false;
    ScissorRect m_scissor;
    std::uint32_t m_vertexArray = 0;

    // Default objects.
    std::uint32_t m_ownVertexArray = 0;
    // Written by the owner, read by recording threads for their frames.
    mutable std::mutex m_fallbackLock;
    std::shared_ptr<Texture> m_fallbackTexture;

    std::unique_ptr<TextureCopyShaders> m_copyShaders;
    std::unique_ptr<StorageCopyShaders> m_storageCopies;

    // What the device offers, read once the probe has run.
    bool m_hasDepthBounds = false;

    std::uint64_t m_frameNumber = 0;
    std::uint64_t m_drawCount = 0;
    std::uint64_t m_triangleCount = 0;
    std::uint64_t m_lineCount = 0;
    std::uint64_t m_copyCount = 0;
    FrameCounters m_sums;
    std::uint32_t m_framesSummed = 0;
    FrameCounters m_averages;
    FrameCounters m_lastFrame;
    std::uint64_t m_lastFrameLines = 0;
};

}  // namespace mrth::render
