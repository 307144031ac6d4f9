#pragma once
// What an item icon is drawn with: the off-screen software renderer's 2D
// toolkit, rasteriser and model renderer, the sprite outline and shadow
// and the font's boxed text. The software renderer installs its own; none
// is installed by default, and then no icon can be drawn. Tests install a
// recording one.
//
// Every operation draws into the target last bound. Logic thread only.

#include <cstdint>
#include <span>
#include <string_view>

namespace mrth::tarnwick {

class Sprite;
class Font;
class Model;

// The rasteriser's tables of 2048 steps per turn, scaled by 65536.
using TrigTable = std::span<const std::int32_t, 2048>;

// The angles of a model draw, in 2048ths of a turn.
struct ModelOrientation {
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
    std::int32_t roll = 0;
    std::int32_t cameraPitch = 0;
};

// A box of text: its place, its colours (24-bit RGB) and its layout.
struct TextBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t colour = 0;
    std::int32_t shadowColour = -1;        // -1: no shadow
    std::int32_t horizontalAlignment = 0;  // 0 left
    std::int32_t verticalAlignment = 0;    // 0 top
    std::int32_t lineHeight = 0;           // 0: the font's own
};

class IconRenderer {
public:
    virtual ~IconRenderer() = default;

    // Binds the toolkit and the rasteriser to the sprite's pixels (its width
    // and height) with the clip over the whole sprite.
    virtual void bindTarget(Sprite& target) = 0;
    virtual void setProjectionCentre(std::int32_t x, std::int32_t y) = 0;
    virtual TrigTable sineTable() const = 0;
    virtual TrigTable cosineTable() const = 0;
    // The lit model at (x, y, z) from the camera.
    virtual void drawModel(const Model& model, const ModelOrientation& angles, std::int32_t x,
                           std::int32_t y, std::int32_t z) = 0;
    // The sprite's opaque pixels over the target, its top left at (x, y).
    virtual void drawSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) = 0;
    // Every transparent pixel of the sprite beside an opaque one (above,
    // below, left or right) takes the ARGB colour.
    virtual void outline(Sprite& sprite, std::uint32_t colour) = 0;
    // Every transparent pixel whose upper-left neighbour is opaque takes the
    // ARGB colour.
    virtual void shadow(Sprite& sprite, std::uint32_t colour) = 0;
    // Markup text laid out in the box.
    virtual void drawLines(const Font& font, std::string_view text, const TextBox& box) = 0;
};

// The installed renderer; null when none is.
IconRenderer* iconRenderer();
// Installs a renderer that outlives its use; null removes it.
void installIconRenderer(IconRenderer* renderer);

}  // namespace mrth::tarnwick
