#pragma once
// The renderer object the application holds. It owns the two frame records
// that pass between the logic thread and the main thread, and every GL
// resource that shows a frame: the canvas textures and vertices, the
// interface programs, the scene program, the texture atlas and the colour
// table. The main thread uploads each presented frame's canvas and draws it
// over the scene (GpuRenderer_Frame.cpp).
//
// The application writes the thread slots on the main thread before the
// logic thread starts (the logic thread's slot on that thread, before it
// signals that it started); readers come after. The two record pointers
// change only in SwapFrames, which runs under the frame barrier's mutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/Rect.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/StateRecords.h"
#include "hal/render/Texture.h"
#include "hal/render/VertexLayout.h"
#include "tarnwick/morvith3/gpu/AtlasOpacity.h"
#include "tarnwick/morvith3/gpu/CanvasShadow.h"
#include "tarnwick/morvith3/gpu/DrawBatch.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/gpu/GpuViewportState.h"
#include "tarnwick/morvith3/gpu/ModelDrawCache.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"
#include "tarnwick/morvith3/sound/AudioDeviceHandle.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"

namespace mrth {
class Application;
}

namespace mrth::render {
class ImmediateRenderContext;
class RenderTarget;
}  // namespace mrth::render

namespace mrth::tarnwick {

class Archive;
class DornWorkerThread;
class EngineContext;
struct GameProfile;

class GpuRenderer {
public:
    // Texel format of the canvas, atlas and colour table: 32-bit ARGB words.
    static constexpr std::uint32_t ArgbFormat = 30;
    static constexpr std::int32_t AtlasSize = 2048;
    static constexpr std::int32_t AtlasTileSize = 128;
    static constexpr std::int32_t AtlasColumns = AtlasSize / AtlasTileSize;
    static constexpr std::int32_t AtlasTiles = AtlasColumns * AtlasColumns;
    static constexpr std::int32_t ColourTableWidth = 128;
    static constexpr std::int32_t ColourTableHeight = 512;
    static constexpr std::size_t PaletteEntries = 65536;
    static constexpr std::uint32_t UiVertexBufferBytes = 786'432;
    static constexpr std::size_t UiVertexCapacity = UiVertexBufferBytes / 8;
    static constexpr std::uint32_t SceneVertexBufferBytes = 2'097'152;

    // Publishes itself as the instance until destruction, which also stops
    // the process's audio output.
    explicit GpuRenderer(Application& application);
    ~GpuRenderer();
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    // The application's renderer, or null.
    static GpuRenderer* Instance();

    // Recording side, logic thread: converts the textures archive's texture
    // definitions (TextureDefinitionProvider::Shared().loadAll).
    static void LoadTextureDefinitions(Archive& textures);

    // Main thread, with the main context current (without a render device
    // only the ready flag changes). Programs that fail to build report
    // through the device and leave nothing drawn with them.
    void CreateResources();
    // Releases every GL resource and deletes the hosted cache worker; a
    // second call releases and deletes nothing.
    void DestroyResources();
    // Main thread, at the application's start: the cache worker hosted for
    // the program. Its task runs like any worker's, but nothing queries it
    // and it answers every query "not found".
    void StartCacheWorker(const GameProfile& profile);
    bool HasCacheWorker() const { return m_cacheWorker != nullptr; }
    bool IsReady() const { return m_ready.load(std::memory_order_acquire); }
    void SetReady(bool ready) { m_ready.exchange(ready, std::memory_order_acq_rel); }
    bool HasResources() const { return IsReady(); }

    // --- Frame records -------------------------------------------------
    // Barrier completion: exchanges the records, fills the new recording
    // record's window state and statistics.
    void SwapFrames();
    // Logic thread: the record being filled.
    GpuFrameRecord& RecordingRecord() { return *m_recording; }
    // Logic thread: the recorders' viewport state.
    GpuViewportState& RecordingViewport() { return m_recordingViewport; }
    // Main thread: the record being shown.
    GpuFrameRecord& PresentingRecord() { return *m_presenting; }
    const GpuFrameRecord& FirstRecord() const { return m_records[0]; }

    // --- Window (main thread) -------------------------------------------
    // Before the barrier: what the window is, into the presenting record;
    // the logic thread receives it at the swap.
    void CaptureWindowPlacement();
    // After the barrier: the requests of the presenting record, in order
    // (minimum size, size, position, resizable, topmost, fullscreen,
    // samples), then cleared.
    void ApplyWindowRequests();
    // The application's fullscreen switch; without one the window's own.
    void SetFullscreenSwitch(std::function<void(bool)> fullscreen) {
        m_fullscreenSwitch = std::move(fullscreen);
    }
    // 1 << exponent within [1, maxSamples]; 1 for a negative exponent.
    static std::int32_t SampleCountFor(std::int32_t exponent, std::int32_t maxSamples);
    std::int32_t SampleCount() const { return m_sampleCount; }
    bool MultisampleRequested() const { return m_multisample; }
    // The multisampled scene's target, while multisampling is on.
    const render::RenderTarget* SceneTarget() const { return m_sceneTarget.get(); }
    // Without multisampling the scene is drawn into a target of its own as
    // well, which keeps it: a frame whose scene would draw what the target
    // holds (the same vertices, batches, uniforms and textures) only copies
    // it. Either target's scene is drawn again only when that changed.
    const render::RenderTarget* KeptSceneTarget() const { return m_keptScene.get(); }
    // Off: the scene is drawn straight to the back buffer every frame, as
    // without a kept target (for comparing the two).
    void SetKeepsScene(bool on);
    // Scene passes drawn, and canvas rectangles copied, since the renderer
    // was made.
    std::uint64_t ScenePassesDrawn() const { return m_scenePasses; }
    std::uint64_t CanvasCopiesMade() const { return m_canvasCopies; }

    // --- Frame step (main thread) --------------------------------------
    void SetSkyColour(const float rgba[4]);
    void SetFog(float intensity, float startDistance);
    void SetCanvasPlacement(std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height);
    void SetUiScalingMode(std::int32_t mode) { m_uiScalingMode = mode; }
    void SetSceneViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Both interface textures at the canvas size.
    void EnsureUiTargets(std::int32_t width, std::int32_t height);
    void EnsureSceneTarget(std::int32_t width, std::int32_t height);
    void GetSceneSize(std::int32_t& width, std::int32_t& height) const;
    // The scene-off value seen at the last present.
    std::int32_t LastSceneOff() const { return m_lastSceneOff; }
    void SetLastSceneOff(std::int32_t value) { m_lastSceneOff = value; }
    // Maps the upload pixel-unpack buffer on the tile path.
    void BeginUpload();
    // The canvas (canvas width x height ARGB words, the UI textures' size).
    // Direct path: what differs from what the upload texture holds (nothing
    // for a canvas drawn as when that texture was last written) into it,
    // and the quads over its tiles that hold anything but transparent black
    // (six vertices for a canvas with content everywhere). Tile path: the 32 x 32 tiles with
    // content into the mapped buffer and their quads; empty tiles that had content are zeroed.
    void UploadDirtyTiles(const std::uint32_t* pixels);
    // The tile path through pixel-unpack buffers; off unless switched on.
    void SetUsePixelUnpackBuffers(bool on) { m_usePixelUnpack = on; }
    bool UsesPixelUnpackBuffers() const { return m_usePixelUnpack; }
    static constexpr std::int32_t CanvasTileSize = 32;
    // Applies the presenting record's model releases and uploads and, when
    // rebuild, turns its commands into scene vertex buffers and batches.
    // True when the build side holds a new build to flip to; false when
    // nothing was built, or when the draw side was built from the same
    // inputs (its vertices would come out the same, so they stay).
    bool BuildBatches(bool rebuild);
    // Flips the scene's double-buffered pairs.
    void ToggleSceneSelectors();
    // Writes the staged vertices and flips the canvas pairs.
    void FinishUpload();
    std::uint32_t SceneVertexCount() const { return m_sceneVertexCount; }
    // Clears and draws the presenting frame; nothing outside a device frame.
    // The canvas layer drawn is the last canvas uploaded, until a frame
    // shown without its canvas hides it.
    void DrawFrame();
    // A frame presented without its canvas: no canvas layer is drawn until
    // the next upload.
    void HideCanvasLayer();
    // The window still shows the picture DrawFrame drew last: the back
    // buffer has its size and the desktop lost nothing of it since.
    bool WindowShowsLastPicture() const;
    // The renderer still holds what it drew last (the canvas uploaded, the
    // scene built), so drawing it again shows the same picture.
    bool KeepsLastPicture() const { return m_keepsLastPicture; }

    // Pending palette and texture pixels from the presenter.
    void UploadColourTable(std::span<const std::uint32_t> palette);
    // 128 x 128 pixels into atlas tile 1..255.
    void UploadAtlasTile(std::int32_t tile, const std::uint32_t* pixels);

    // --- Inspection ------------------------------------------------------
    std::uint32_t UiDrawSelector() const { return m_uiDraw; }
    std::uint32_t SceneDrawSelector() const { return m_sceneDraw; }
    std::size_t UiDrawVertexCount() const { return m_uiStaging[m_uiDraw].size() / 2; }
    const std::vector<float>& UiDrawVertices() const { return m_uiStaging[m_uiDraw]; }
    // The canvas rectangles the draw copies to the window rather than draws.
    const std::vector<Rect>& UiDrawCopies() const { return m_uiCopies[m_uiDraw]; }
    const render::Texture* Atlas() const { return m_atlas.get(); }
    const render::Texture* ColourTable() const { return m_colourTable.get(); }
    const render::Texture* UiDrawTexture() const { return m_uiTextures[m_uiDraw].get(); }
    const render::DepthStencilState& BatchDepthStencil(std::size_t kind) const {
        return m_batchStates[kind];
    }
    std::uint64_t ResourceReleaseCount() const { return m_resourceReleases; }
    const std::vector<DrawBatch>& DrawBatches() const { return m_batches[m_sceneDraw]; }
    const std::vector<DrawBatch>& BuiltBatches() const { return m_batches[m_sceneBuild]; }
    std::size_t BuiltBufferCount() const { return m_sceneBuffers[m_sceneBuild].size(); }
    std::size_t FreeBufferCount() const { return m_freeBuffers.size(); }
    ModelDrawCache& ModelCache() { return m_modelCache; }

    // --- Application slots -----------------------------------------------
    std::uint64_t MainThreadId() const { return m_mainThreadId.load(std::memory_order_acquire); }
    void SetMainThreadId(std::uint64_t id) { m_mainThreadId.store(id, std::memory_order_release); }
    std::uint64_t LogicThreadId() const { return m_logicThreadId.load(std::memory_order_acquire); }
    void SetLogicThreadId(std::uint64_t id) {
        m_logicThreadId.store(id, std::memory_order_release);
    }
    bool MappedBuffers() const { return m_mappedBuffers; }
    void SetMappedBuffers(bool on) { m_mappedBuffers = on; }
    // Cleared when the renderer starts.
    bool StartFlag() const { return m_startFlag; }
    void SetStartFlag(bool on) { m_startFlag = on; }

    Application& Owner() const { return m_application; }
    // The process's audio output and the handle of its device.
    AudioOutput& Audio() { return m_audioOutput; }
    AudioDeviceHandle& AudioHandle() { return m_audioDeviceHandle; }
    // The shader library's program table, filled before main and torn down
    // after it; the frame never asks it for a program.
    const ShaderProgramTable& ShaderLibrary() const { return m_shaderLibrary; }

private:
    void CreatePrograms();
    void CreateTextures();
    void FillBatchStates();
    void UiPass(render::ImmediateRenderContext& context);
    // The canvas's opaque tiles may be copied to the window, not drawn: it
    // is placed unscaled and drawn by the plain interface program.
    bool CanvasCopies(std::int32_t width, std::int32_t height) const;
    // These rectangles of the draw side's canvas, copied to where the
    // canvas is placed in the window.
    void CopyCanvasTiles(render::ImmediateRenderContext& context, const std::vector<Rect>& copies);
    // The draw side's canvas covers the back buffer and copies as it draws
    // over transparent black (see DrawFrame).
    bool CanvasFillsWindow(std::int32_t width, std::int32_t height) const;
    void ReleaseUiFramebuffer(std::size_t side);
    // Into target (its corner at the viewport's) or, when null, the back buffer.
    void ScenePass(render::ImmediateRenderContext& context, render::RenderTarget* target);
    // The kept target at the window's size, made when needed; null when it
    // cannot be.
    render::RenderTarget* EnsureKeptScene(std::int32_t width, std::int32_t height);
    // The kept target's viewport rectangle to the same place of the back buffer.
    void CopyKeptScene(const render::RenderTarget& target, std::int32_t width, std::int32_t height);
    void ReleaseKeptScene();
    // The scene pass has buffers to draw and its program.
    bool ScenePassDraws() const;
    render::GpuBuffer& AcquireVertexBuffer();
    // Where the current build buffer's vertices go: the build side's copy,
    // from its vertex `base`; sent to the buffer when it is finished.
    SceneVertex* OpenBuildBuffer(std::size_t base);
    void FinishBuildBuffer(render::GpuBuffer& buffer, std::size_t base, std::uint32_t used);
    void DestroySceneBuffers();
    void ReleaseSceneTarget();
    void UploadTiles(const std::uint32_t* pixels, std::int32_t width, std::int32_t height);
    void DestroyUnpackBuffers();
    // The window requests' effect on the window state the logic thread
    // receives, before the main thread has applied them.
    static void PredictWindowState(const WindowRequests& requests, WindowState& state);
    render::ShaderProgram& UiProgramFor(std::int32_t mode);

    Application& m_application;
    // The handle before the output, which reaches the device through it.
    AudioDeviceHandle m_audioDeviceHandle;
    AudioOutput m_audioOutput{m_audioDeviceHandle};
    std::atomic<std::uint64_t> m_mainThreadId{0};
    std::atomic<std::uint64_t> m_logicThreadId{0};
    bool m_mappedBuffers = false;
    bool m_startFlag = false;
    std::atomic<bool> m_ready{false};
    std::function<void(bool)> m_fullscreenSwitch;
    std::unique_ptr<DornWorkerThread> m_cacheWorker;
    const ShaderProgramTable& m_shaderLibrary;
    // Declared after the worker: the destructor deletes it first.
    std::unique_ptr<EngineContext> m_engineContext;

    // Canvas: each pair has a draw side and an upload side.
    Rect m_canvasPlacement;
    std::array<std::vector<float>, 2> m_uiStaging;
    std::array<render::GpuBuffer, 2> m_uiVertexBuffers;
    std::array<std::unique_ptr<render::Texture>, 2> m_uiTextures;
    // What each UI texture holds, and the rectangles of one upload.
    std::array<CanvasShadow, 2> m_uiShadows;
    std::vector<Rect> m_changedRects;
    // Per side: the canvas layer draws the same unblended, over anything /
    // over transparent black (CanvasShadow::ContentDrawsOpaque).
    std::array<std::array<bool, 2>, 2> m_uiOpaque{};
    // Per side: the canvas rectangles copied rather than drawn, and the
    // framebuffer they are read through (0 while none was made).
    std::array<std::vector<Rect>, 2> m_uiCopies;
    std::array<std::uint32_t, 2> m_uiFramebuffers{};
    // This frame's back buffer is transparent black under the canvas layer.
    bool m_uiOverTransparent = false;
    // The one rectangle of a canvas copied whole.
    std::vector<Rect> m_wholeCanvas;
    std::uint32_t m_uiDraw = 0;
    std::uint32_t m_uiUpload = 1;
    render::VertexLayout m_uiLayout;
    render::ShaderProgram m_uiProgram{"UI"};
    render::ShaderProgram m_uiLanczosProgram{"UILanczos2"};
    render::ShaderProgram m_uiBilinearProgram{"UIBilinear"};
    std::int32_t m_uiScalingMode = 0;
    // The tile path: a pixel-unpack buffer and a flag per 32 x 32 tile
    // (the tile had content) on each side.
    bool m_usePixelUnpack = false;
    std::array<render::GpuBuffer, 2> m_unpackBuffers;
    std::array<std::vector<std::uint8_t>, 2> m_tileFlags;
    std::uint32_t* m_mappedUnpack = nullptr;

    // Scene.
    render::VertexLayout m_sceneLayout;
    render::ShaderProgram m_triangleProgram{"Triangle"};
    std::unique_ptr<render::Texture> m_atlas;
    std::unique_ptr<render::Texture> m_colourTable;
    std::array<render::DepthStencilState, 5> m_batchStates;
    AtlasOpacity m_atlasOpacity;
    std::array<std::vector<std::unique_ptr<render::GpuBuffer>>, 2> m_sceneBuffers;
    std::vector<std::unique_ptr<render::GpuBuffer>> m_freeBuffers;
    std::array<std::vector<DrawBatch>, 2> m_batches;
    // Each side's vertices as built, whether or not buffers map: a build
    // equal to the draw side's takes its version, so a target holding that
    // version's scene need not draw it again.
    struct VertexCopy {
        std::unique_ptr<SceneVertex[]> data;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    std::array<VertexCopy, 2> m_sceneCopies;
    std::array<std::uint64_t, 2> m_sceneVersions{};
    // What the draw side's vertices were made from, besides the constant
    // buffer size: the commands, the texture scrolls, the models (the
    // cache's changes, and the transient models sent with the build), the
    // atlas's opacity (its version) and, for the picked tags, the mouse.
    struct BuiltSceneInputs {
        bool valid = false;
        std::vector<DrawCommand> commands;
        std::array<std::int32_t, GpuFrameRecord::TextureScrollEntries> scrollU{};
        std::array<std::int32_t, GpuFrameRecord::TextureScrollEntries> scrollV{};
        std::int32_t pickMouseX = 0;
        std::int32_t pickMouseY = 0;
        std::vector<std::uint64_t> pickedTags;
        std::uint64_t texturesVersion = 0;
        std::uint64_t modelChanges = 0;
        std::vector<GpuFrameRecord::ModelUpload> transients;
    };
    BuiltSceneInputs m_builtInputs;
    bool SameInputsAsBuilt(const GpuFrameRecord& record) const;
    void KeepBuiltInputs(const GpuFrameRecord& record);
    std::uint64_t m_lastSceneVersion = 0;
    // Counts writes of the atlas and the colour table.
    std::uint64_t m_sceneTexturesVersion = 0;
    // Everything a drawn scene pass depends on besides the GL state of the
    // batch kinds, which never changes.
    struct HeldScene {
        const render::RenderTarget* target = nullptr;
        std::uint64_t version = 0;
        std::uint64_t texturesVersion = 0;
        Rect view;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool skyClear = false;
        float sky[4] = {};
        float fog[2] = {};
        float invViewport[2] = {};
        float originShift[2] = {};
        friend bool operator==(const HeldScene&, const HeldScene&) = default;
    };
    HeldScene m_heldScene;
    std::shared_ptr<render::RenderTarget> m_keptScene;
    std::unique_ptr<render::Texture> m_keptColour;
    std::unique_ptr<render::Texture> m_keptDepth;
    bool m_keepsScene = true;
    std::uint64_t m_scenePasses = 0;
    std::uint64_t m_canvasCopies = 0;
    float m_sceneInvViewport[2] = {0.0f, 0.0f};
    float m_sceneOriginShift[2] = {0.0f, 0.0f};
    ModelDrawCache m_modelCache;
    std::uint32_t m_sceneDraw = 0;
    std::uint32_t m_sceneBuild = 1;
    float m_skyColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fogIntensity = 0.0f;
    float m_fogStartDistance = 0.0f;
    Rect m_sceneViewport;
    std::int32_t m_sceneWidth = 0;
    std::int32_t m_sceneHeight = 0;
    std::int32_t m_lastSceneOff = 0;
    // Multisampling: the scene is drawn into its own target and copied to
    // the back buffer at the blit position.
    std::int32_t m_sampleCount = 0;
    bool m_multisample = false;
    std::shared_ptr<render::RenderTarget> m_sceneTarget;
    std::unique_ptr<render::Texture> m_sceneColour;
    std::unique_ptr<render::Texture> m_sceneDepth;
    std::int32_t m_blitX = 0;
    std::int32_t m_blitY = 0;
    std::uint32_t m_sceneVertexCount = 0;
    std::uint64_t m_resourceReleases = 0;
    // What DrawFrame last drew into the window: its back-buffer size and
    // the window's picture losses then (AppWindow::PictureLosses).
    bool m_windowPictureDrawn = false;
    std::int32_t m_drawnWidth = 0;
    std::int32_t m_drawnHeight = 0;
    std::uint64_t m_drawnPictureLosses = 0;
    bool m_keepsLastPicture = false;
    // The window's picture losses now; 0 without a window.
    std::uint64_t PictureLosses() const;

    GpuFrameRecord m_records[2];
    GpuFrameRecord* m_presenting = &m_records[0];
    GpuFrameRecord* m_recording = &m_records[1];
    GpuViewportState m_recordingViewport;
};

}  // namespace mrth::tarnwick
