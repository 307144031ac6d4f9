#pragma once
// A game client for the gesture handler: plain fields, a viewport that maps
// the window 1:1 unless a test changes it, and the long-press time of real
// game preferences.

#include <cstdint>

#include "tarnwick/clientlib/input/GestureClient.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick::input::test {

class FakeGestureClient final : public GestureClient {
public:
    GestureClientFields& gestureFields() override { return fields; }
    const CanvasViewport& canvasViewport() const override { return viewport; }
    std::int32_t hoveredContentType() const override { return hoveredType; }
    std::int32_t longPressTimeMs() override { return preferences.minimenuLongPressTime().value(); }
    void copyToClipboard() override { ++copies; }

    GestureClientFields fields;
    CanvasViewport viewport{640, 480, 640, 480};
    GamePreferences preferences{false};
    std::int32_t hoveredType = -1;
    int copies = 0;
};

}  // namespace mrth::tarnwick::input::test
