#pragma once
// One frame's worth of what the logic thread hands the main thread beside
// the canvas, and what the main thread hands back. The renderer keeps two
// and exchanges them at the frame barrier; neither is allocated or freed
// while the program runs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/Rect.h"
#include "tarnwick/morvith3/gpu/DrawCommand.h"
#include "tarnwick/morvith3/gpu/ModelDrawRecord.h"

namespace mrth::tarnwick {

// What the logic thread asks of the window. Each setter stores its value
// and its bit; the main thread applies the bits after the swap and clears
// them.
struct WindowRequests {
    static constexpr std::uint32_t Size = 0x01;
    static constexpr std::uint32_t Resizable = 0x02;
    static constexpr std::uint32_t Topmost = 0x04;
    static constexpr std::uint32_t MinimumSize = 0x08;
    static constexpr std::uint32_t Fullscreen = 0x10;
    static constexpr std::uint32_t Position = 0x20;
    static constexpr std::uint32_t Samples = 0x40;

    std::int32_t minimumWidth = 0;
    std::int32_t minimumHeight = 0;
    std::int32_t requestedWidth = 0;
    std::int32_t requestedHeight = 0;
    // Where the window's visible frame starts, desktop pixels.
    std::int32_t requestedX = 0;
    std::int32_t requestedY = 0;
    std::uint8_t resizable = 0;
    std::uint8_t topmost = 0;
    std::uint8_t fullscreen = 0;
    // Samples = 1 << exponent, clamped to what the device allows.
    std::int32_t sampleExponent = 0;
    std::uint32_t flags = 0;

    void requestSize(std::int32_t width, std::int32_t height) {
        requestedWidth = width;
        requestedHeight = height;
        flags |= Size;
    }
    void setResizable(bool on) {
        resizable = on ? 1 : 0;
        flags |= Resizable;
    }
    void setTopmost(bool on) {
        topmost = on ? 1 : 0;
        flags |= Topmost;
    }
    void requestMinimumSize(std::int32_t width, std::int32_t height) {
        minimumWidth = width;
        minimumHeight = height;
        flags |= MinimumSize;
    }
    void setFullscreen(bool on) {
        fullscreen = on ? 1 : 0;
        flags |= Fullscreen;
    }
    void requestPosition(std::int32_t x, std::int32_t y) {
        requestedX = x;
        requestedY = y;
        flags |= Position;
    }
    void setSampleExponent(std::int32_t exponent) {
        sampleExponent = exponent;
        flags |= Samples;
    }
};

// What the window is, written by the main thread before the barrier and
// read by the logic thread after it.
struct WindowState {
    static constexpr std::size_t MonitorRoom = 12;
    // Desktop rectangles, the primary monitor first.
    std::vector<Rect> monitors;
    // The visible frame in desktop pixels; the client area at 0, 0.
    Rect frame;
    Rect client;
    std::uint8_t maximised = 0;
    std::uint8_t fullscreen = 0;

    // The monitor the rectangle overlaps most; the first when it overlaps
    // none; null without monitors.
    const Rect* monitorUnder(const Rect& rect) const {
        const Rect* best = monitors.empty() ? nullptr : &monitors.front();
        std::int64_t bestArea = 0;
        for (const Rect& monitor : monitors) {
            const std::int64_t width = std::min(std::int64_t{rect.x} + rect.width,
                                                std::int64_t{monitor.x} + monitor.width) -
                                       std::max(rect.x, monitor.x);
            const std::int64_t height = std::min(std::int64_t{rect.y} + rect.height,
                                                 std::int64_t{monitor.y} + monitor.height) -
                                        std::max(rect.y, monitor.y);
            if (width > 0 && height > 0 && width * height > bestArea) {
                bestArea = width * height;
                best = &monitor;
            }
        }
        return best;
    }
};

struct GpuFrameRecord {
    static constexpr std::size_t TextureScrollEntries = 256;
    // Room made at start, so a normal frame allocates nothing.
    static constexpr std::size_t CommandCapacity = 49'152;
    static constexpr std::size_t ModelListCapacity = 32'768;
    // Model records are large (their arrays); the list keeps what it grew to.
    static constexpr std::size_t ModelUploadRoom = 1024;

    struct ModelUpload {
        std::int32_t modelId = 0;
        ModelDrawRecord record;
    };

    // The zoom of the latest viewport command while the batches are built.
    std::int32_t viewportZoom = 0;
    std::vector<DrawCommand> commands;
    // Models entering the main thread's cache, and ids leaving it.
    std::vector<ModelUpload> modelUploads;
    std::vector<std::int32_t> modelReleases;

    // 1 while the client draws no 3D scene: the scene pass is skipped and
    // the scene buffers are not flipped.
    std::int32_t sceneOff = 0;
    std::uint8_t uiVisible = 1;
    std::uint8_t useSkyColour = 0;
    WindowRequests requests;
    WindowState window;
    // Per texture index, horizontal and vertical scroll offsets.
    std::array<std::int32_t, TextureScrollEntries> textureScrollU{};
    std::array<std::int32_t, TextureScrollEntries> textureScrollV{};
    // Set at the swap for the logic thread: the main context exists and is
    // not stopping.
    std::uint8_t windowDrawable = 0;
    // Set at the swap for the logic thread: the record before this one
    // asked for a window size, which the main thread applies while this
    // one is recorded; the drawable size it publishes meanwhile may still
    // be the old one.
    std::uint8_t sizeRequestInFlight = 0;
    // Statistics for the overlay, set at the swap.
    std::uint64_t previousCommandCount = 0;
    std::uint64_t modelCacheFigure = 0;
    // Scene-object tags under the mouse, found while the batches are built
    // for model commands that ask for picking; the mouse is given relative
    // to the projection centre, as the models' screen offsets are.
    std::vector<std::uint64_t> pickedTags;
    std::int32_t pickMouseX = 0;
    std::int32_t pickMouseY = 0;
    // The game view's camera and top plane of the frame.
    std::int32_t cameraX = 0;
    std::int32_t cameraHeight = 0;
    std::int32_t cameraY = 0;
    std::int32_t cameraPitch = 0;
    std::int32_t cameraYaw = 0;
    std::int32_t cameraTopPlane = 0;

    // Starts every list empty with its room made.
    void reserveLists() {
        commands.reserve(CommandCapacity);
        modelUploads.reserve(ModelUploadRoom);
        modelReleases.reserve(ModelListCapacity);
        pickedTags.reserve(1000);
        window.monitors.reserve(WindowState::MonitorRoom);
    }
};

}  // namespace mrth::tarnwick
