#pragma once
// One frame's worth of what the logic thread hands the main thread beside
// the canvas, and what the main thread hands back. The renderer keeps two
// and exchanges them at the frame barrier; neither is allocated or freed
// while the program runs.

#include <array>
#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/gpu/DrawCommand.h"
#include "tarnwick/morvith3/gpu/ModelDrawRecord.h"

namespace mrth::tarnwick {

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
    // Per texture index, horizontal and vertical scroll offsets.
    std::array<std::int32_t, TextureScrollEntries> textureScrollU{};
    std::array<std::int32_t, TextureScrollEntries> textureScrollV{};
    // Set at the swap for the logic thread: the main context exists and is
    // not stopping.
    std::uint8_t windowDrawable = 0;
    // Statistics for the overlay, set at the swap.
    std::uint64_t previousCommandCount = 0;
    std::uint64_t modelCacheFigure = 0;
    // Scene-object tags under the mouse, found while the batches are built.
    std::vector<std::uint64_t> pickedTags;

    // Starts every list empty with its room made.
    void reserveLists() {
        commands.reserve(CommandCapacity);
        modelUploads.reserve(ModelUploadRoom);
        modelReleases.reserve(ModelListCapacity);
        pickedTags.reserve(1000);
    }
};

}  // namespace mrth::tarnwick
