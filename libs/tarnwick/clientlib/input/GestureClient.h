#pragma once
// What the gesture handler needs of the game client: the fields it writes
// and reads, the canvas viewport its positions go through, the component
// under the pointer, the long-press time and the copy action. The game
// client implements it; logic thread only.

#include <cstdint>

namespace mrth::tarnwick {
class CanvasViewport;
}

namespace mrth::tarnwick::input {

// The game client's fields of the input, plain values it holds.
struct GestureClientFields {
    // Written by the gesture handler, canvas pixels.
    std::int32_t pressX = -1;
    std::int32_t pressY = -1;
    std::int32_t releaseX = -1;
    std::int32_t releaseY = -1;
    std::int32_t dragAnchorX = -1;
    std::int32_t dragAnchorY = -1;
    std::int32_t scrollAmount = 0;
    // Decreased as two pointers spread apart.
    std::int32_t spreadAmount = 0;
    std::int32_t componentSpreadAmount = 0;
    // The open request of the right-click menu.
    bool menuOpenRequested = false;

    // Read by the gesture handler.
    bool touchMode = false;
    // Dragging with button mask 4 (middle, or Alt) pans.
    bool dragWithMask4 = false;
    // Its base-2 logarithm is kept at the start of a spread.
    std::uint16_t zoomReference = 0;
    std::int32_t secondZoomReference = 0;
    // From the login reply; 2 or more allows copying with Ctrl+C.
    std::int32_t accountLevel = 0;
};

class GestureClient {
public:
    // Content type of a component the gesture handler spreads by itself.
    static constexpr std::int32_t SpreadComponentType = 1338;

    virtual ~GestureClient() = default;
    virtual GestureClientFields& gestureFields() = 0;
    virtual const CanvasViewport& canvasViewport() const = 0;
    // The content type of the component under the pointer, -1 for none.
    virtual std::int32_t hoveredContentType() const = 0;
    // Milliseconds a single touch must be held to become a long press.
    virtual std::int32_t longPressTimeMs() = 0;
    // Puts the client variables on the clipboard.
    virtual void copyToClipboard() = 0;
};

}  // namespace mrth::tarnwick::input
