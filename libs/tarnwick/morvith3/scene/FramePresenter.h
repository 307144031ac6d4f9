#pragma once
// Hands frames from the logic thread to the main thread. The logic thread
// draws into the back frame and calls endFrame; the main thread calls
// present once per pass of its frame loop. Both meet at a two-party
// barrier, whose last arriver swaps the back and front frames (and the GPU
// renderer's frame records) and moves the palette and texture pixels the
// logic thread prepared to the presenting side, so the two threads go at
// the same pace and no frame is copied. The main thread then uploads the
// front frame through the GPU renderer and draws it.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "tarnwick/morvith3/scene/FrameBarrier.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/scene/TimingRing.h"

namespace mrth::tarnwick {

class GpuRenderer;
class TextureProvider;

class FramePresenter {
public:
    // Texture index -> its 128 x 128 pixels.
    using TexturePixelMap = std::map<std::int32_t, std::vector<std::uint32_t>>;
    static constexpr std::int32_t TexturePixels = 128 * 128;
    // Atlas tiles 1..255 hold textures 0..254.
    static constexpr std::int32_t MaxAtlasTexture = 254;

    // The process's presenter, made on first use and never destroyed.
    static FramePresenter& getInstance();

    // A presenter of its own (tests).
    FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Logic thread, after drawing into backFrame(): meets the barrier and
    // returns the frame to draw next (the front frame before the barrier,
    // which the main thread has finished showing). A back frame marked
    // unchanged is not exchanged: the front frame stays the one shown and
    // the same back frame comes back. After shutdown it returns at once.
    SoftwareFrame& endFrame();
    // Main thread, once per frame-loop pass: true (and nothing else) after
    // shutdown; otherwise meets the barrier and presents the front frame,
    // uploading it when inFrame (a device frame has begun) and the upload
    // flag is on. False then.
    bool present(bool inFrame);
    // Main thread, after present: whether the window's picture was drawn
    // anew; false when the frame was unchanged and the window still shows
    // it, so that nothing needs swapping.
    bool presentedNewPicture() const { return m_presentedNewPicture; }
    // Any thread: the next frame the drawing side hands over is drawn in
    // whole (the presenting side lost what an unchanged frame would show
    // again). Logic thread: takes the request.
    void requestWholeFrame() { m_wholeFrameWanted.store(true, std::memory_order_release); }
    bool takeWholeFrameRequest() {
        return m_wholeFrameWanted.exchange(false, std::memory_order_acq_rel);
    }
    // Main thread: the frames presented unchanged since the presenter was made.
    std::uint64_t unchangedPresents() const { return m_unchangedPresents; }

    // Main thread: releases the barrier so that a side waiting there
    // returns and every later arrival passes.
    void shutdown();
    bool isShutDown() const { return m_barrier.isReleased(); }

    // Undoes shutdown for an application started again in the same process;
    // only while neither thread is at the barrier.
    void restart();

    // The console's "suspend": flips whether frames are uploaded; the new
    // state.
    bool toggleUpload();
    bool uploadEnabled() const { return m_upload.load(std::memory_order_relaxed); }
    // The developer console's command of that name, for the console to
    // register: toggles the process presenter's upload.
    static constexpr const char* SuspendCommand = "suspend";
    static bool runSuspendCommand() { return getInstance().toggleUpload(); }

    // Logic thread: stores the brightness; when a texture provider exists
    // it takes it too and the palette is marked for a rebuild.
    void setBrightness(float brightness);
    float brightness() const { return m_brightness; }
    // Set at construction and by setBrightness; the frame start clears it
    // once it has tried a sync.
    bool paletteDirty() const { return m_paletteDirty.load(std::memory_order_relaxed); }
    void setPaletteDirty(bool dirty) { m_paletteDirty.store(dirty, std::memory_order_relaxed); }

    // Logic thread, at the frame start. Rebuilds the palette copy when
    // paletteDirty; when texturesDirty takes every texture's pixels from
    // the provider and restarts the scroll tables. True once the textures
    // were taken; false when not asked or when the provider had none ready.
    bool syncPalette(bool paletteDirty, bool texturesDirty, TextureProvider& provider);
    // Logic thread, every frame start: the provider's scroll offsets into
    // the tables and the recording frame record. Nothing before a sync.
    void syncTextureScroll(TextureProvider& provider);
    const std::vector<std::int32_t>& horizontalScroll() const { return m_scrollU; }
    const std::vector<std::int32_t>& verticalScroll() const { return m_scrollV; }
    void setMemoryFigure(std::int64_t bytes) { m_memoryFigure = bytes; }
    std::int64_t memoryFigure() const { return m_memoryFigure; }

    // Logic thread: the palette (65536 colours or empty) and texture pixels
    // that cross at the next swap.
    std::vector<std::uint32_t>& drawingPalette() { return m_drawingPalette; }
    TexturePixelMap& drawingTextures() { return m_drawingTextures; }

    // The renderer the main thread presents through; null takes the
    // application's (GpuRenderer::Instance).
    void setRenderer(GpuRenderer* renderer) { m_renderer = renderer; }

    // Logic thread: the frame being drawn.
    SoftwareFrame& backFrame() { return *m_back; }
    // Main thread: the frame being shown.
    const SoftwareFrame& frontFrame() const { return *m_front; }
    // Frames handed over so far.
    std::uint64_t swapCount() const { return m_barrier.generation(); }
    // Threads waiting at the barrier now.
    std::uint64_t waitingAtBarrier() const { return m_barrier.waiting(); }

    // Rolling averages for the statistics overlay (logic thread).
    const TimingRing& uploadTimes() const { return m_uploadTimes; }
    const TimingRing& drawTimes() const { return m_drawTimes; }
    const TimingRing& presenterWaits() const { return m_presenterWaits; }
    const TimingRing& vertexCounts() const { return m_vertexCounts; }
    const TimingRing& drawerWaits() const { return m_drawerWaits; }

private:
    // The barrier's completion, under its mutex.
    void swapFrames();
    GpuRenderer* renderer() const;
    // Main thread: the palette and texture pixels that crossed.
    void uploadPending(GpuRenderer* renderer);
    // Main thread: the GPU frame step of the front frame; unchanged when the
    // drawing side handed it over as it was.
    void presentFrame(SoftwareFrame& frame, GpuRenderer* renderer, bool upload, bool unchanged);

    TimingRing m_uploadTimes;
    TimingRing m_drawTimes;
    TimingRing m_presenterWaits;
    TimingRing m_vertexCounts;
    TimingRing m_drawerWaits;
    std::int64_t m_memoryFigure = 0;
    float m_brightness = 0.8f;
    std::atomic<bool> m_upload{true};

    SoftwareFrame m_frames[2];
    SoftwareFrame* m_back = &m_frames[0];
    SoftwareFrame* m_front = &m_frames[1];
    FrameBarrier m_barrier;
    GpuRenderer* m_renderer = nullptr;
    // Written by the barrier's completion, read by the main thread after it.
    bool m_frontUnchanged = false;
    // Main thread.
    bool m_presentedNewPicture = true;
    std::uint64_t m_unchangedPresents = 0;
    std::atomic<bool> m_wholeFrameWanted{false};

    std::vector<std::uint32_t> m_drawingPalette;
    TexturePixelMap m_drawingTextures;
    std::vector<std::uint32_t> m_pendingPalette;
    TexturePixelMap m_pendingTextures;
    // Per texture index: horizontal and vertical scroll offsets.
    std::vector<std::int32_t> m_scrollU;
    std::vector<std::int32_t> m_scrollV;
    std::atomic<bool> m_paletteDirty{true};
    bool m_reportedTextureOverflow = false;
};

}  // namespace mrth::tarnwick
