#pragma once
// One frame as it passes from the logic thread, which draws it, to the main
// thread, which shows it: the canvas pixels, where they go in the window,
// the scene's viewport, sky and fog, and the timings of its last present.

#include <cstddef>
#include <cstdint>

#include "core/SharedArray.h"

namespace mrth::tarnwick {

struct SoftwareFrame {
    // Nanoseconds of the last present: up to the draw, the draw itself, and
    // the main thread's wait at the barrier before it.
    std::int64_t uploadTime = 0;
    std::int64_t drawTime = 0;
    std::int64_t presenterWait = 0;
    // Where the display area starts in the window, and its window pixels.
    std::int32_t originX = 1;
    std::int32_t originY = 1;
    std::int32_t displayWidth = 1;
    std::int32_t displayHeight = 1;
    std::int32_t canvasWidth = 1;
    std::int32_t canvasHeight = 1;
    std::int32_t viewportX = 0;
    std::int32_t viewportY = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
    std::uint8_t uiVisible = 1;
    // The interface scaling setting: 1 bilinear, 2 Lanczos, else plain.
    std::int32_t uiScalingMode = 0;
    std::uint8_t useSkyColour = 0;
    float skyColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Intensity 0 draws no fog; the start distance keeps the fog formula's
    // power away from 0^0 before the first fog update.
    float fogIntensity = 0.0f;
    float fogStartDistance = 7.0f;
    // ARGB, canvasWidth x canvasHeight, row-major; shared with the 2D
    // toolkit that draws into it.
    SharedArray<std::uint32_t> pixels = SharedArray<std::uint32_t>::Make(1);
    // The renderer's vertex count when the frame was last presented.
    std::uint32_t vertexCount = 0;
    // Shows the previous 3D scene again under this canvas; cleared by the
    // present.
    std::uint8_t keepPreviousScene = 0;
    // The frame's number as the drawing side counted it; 0 before the first.
    std::uint64_t frameNumber = 0;
    // Set by the drawing side on a frame it did not draw, as it would show
    // what the frame shown before it shows: the presenter keeps showing that
    // one (the two are not exchanged) and uploads nothing. Cleared at the
    // hand-over.
    std::uint8_t unchanged = 0;

    // The setters the render context calls while it draws the frame.
    void setDisplayArea(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        originX = x;
        originY = y;
        displayWidth = width;
        displayHeight = height;
    }
    // Where the canvas starts and its size; the pixels are made anew (all
    // 0) only when the pixel count changes.
    void setBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        originX = x;
        originY = y;
        canvasWidth = width;
        canvasHeight = height;
        const std::size_t count = static_cast<std::size_t>(width > 0 ? width : 0) *
                                  static_cast<std::size_t>(height > 0 ? height : 0);
        if (pixels.size() != count) pixels = SharedArray<std::uint32_t>::Make(count);
    }
    void setDisplaySize(std::int32_t width, std::int32_t height) {
        displayWidth = width;
        displayHeight = height;
    }
    void setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        viewportX = x;
        viewportY = y;
        viewportWidth = width;
        viewportHeight = height;
    }
    void setUiVisible(bool visible) { uiVisible = visible ? 1 : 0; }
    void setUiScalingMode(std::int32_t mode) { uiScalingMode = mode; }
    void setSky(bool use, const float rgba[4]) {
        useSkyColour = use ? 1 : 0;
        for (int i = 0; i < 4; ++i) skyColour[i] = rgba[i];
    }
    void setFog(float intensity, float startDistance) {
        fogIntensity = intensity;
        fogStartDistance = startDistance;
    }
    void setKeepPreviousScene() { keepPreviousScene = 1; }
    void setUnchanged() { unchanged = 1; }
};

}  // namespace mrth::tarnwick
