#pragma once
// The application's figures that the console reads on the logic thread:
// the frame rate, the triangles the main render context drew in its last
// frame and the frame counter of the fixed steps (the caret blinks on it).
// The main thread publishes them once per frame-loop pass.

#include <atomic>
#include <cstdint>

namespace mrth {

struct AppFrameFigures {
    std::atomic<float> fps{0.0f};
    std::atomic<std::uint32_t> triangles{0};
    std::atomic<std::int32_t> frameCounter{0};

    // Main thread.
    void Publish(float framesPerSecond, std::uint64_t lastFrameTriangles, std::int32_t steps) {
        fps.store(framesPerSecond, std::memory_order_relaxed);
        triangles.store(lastFrameTriangles > UINT32_MAX
                            ? UINT32_MAX
                            : static_cast<std::uint32_t>(lastFrameTriangles),
                        std::memory_order_relaxed);
        frameCounter.store(steps, std::memory_order_relaxed);
    }
};

}  // namespace mrth
