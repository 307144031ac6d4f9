#pragma once
// The world-select screen as the title sees it: opened by the world button
// once the world list has loaded, it takes the title's ticks and frames
// while open. The title owns neither the screen nor the world list.
//
// Logic thread.

#include <cstdint>
#include <optional>

namespace mrth::tarnwick {

class Font;
class PixToolkit;

// One title tick's input for the screen.
struct WorldSelectInput {
    struct Click {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    std::optional<Click> click;  // the pending click, canvas pixels
    bool escape = false;
    bool left = false;   // the arrow keys
    bool right = false;
    std::int32_t titleLeft = 0;
    std::int32_t width = 0;   // W': the canvas width over the zoom
    std::int32_t height = 0;  // H'
};

// One frame's drawing: the toolkit and the title's fonts, the pointer (the
// pending click's position, else the last one) and the title area.
struct WorldSelectFrame {
    PixToolkit* toolkit = nullptr;
    const Font* bold12 = nullptr;
    const Font* plain11 = nullptr;
    const Font* plain12 = nullptr;
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
    std::int32_t titleLeft = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class WorldSelectView {
public:
    virtual ~WorldSelectView() = default;

    virtual bool isOpen() const = 0;
    // The world list has loaded: page 0, the layout to be computed again.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void tick(const WorldSelectInput& input) = 0;
    virtual void draw(const WorldSelectFrame& frame) = 0;
    // The title unloads: the screen's images go.
    virtual void releaseImages() = 0;
};

}  // namespace mrth::tarnwick
