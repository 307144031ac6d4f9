#pragma once
// The loading screen's widgets: a container showing another layer of the
// same screen, a sprite from the holding layer's images, a rectangle and a
// text. Each keeps a current property set, which drawing reads and events
// change, and an initial set that reset copies back. Logic thread.

#include <cstdint>

namespace mrth::tarnwick {

class PixToolkit;
class WidgetLayer;

class Widget {
public:
    virtual ~Widget() = default;
    // At (x, y) plus the widget's own position; layer holds the widget.
    virtual void draw(PixToolkit& canvas, const WidgetLayer& layer, std::int32_t x,
                      std::int32_t y) const = 0;
    virtual void reset() = 0;
};

struct ContainerProperties {
    WidgetLayer* layer = nullptr;  // not owned; a layer of the same screen
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool visible = false;
};

struct SpriteProperties {
    std::uint32_t image = 0;  // into the holding layer's images
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t sourceX = 0;
    std::int32_t sourceY = 0;
    std::int32_t sourceWidth = -1;  // -1: to the image's edge
    std::int32_t sourceHeight = -1;
    std::int32_t alpha = 255;
    std::int32_t mirror = 0;  // 0..3, as DrawSpriteRegion's orientation
    bool visible = false;
};

struct RectProperties {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t fill = 0;      // ARGB; alpha 0 draws no fill
    std::uint32_t border = 0;    // ARGB; alpha 0 draws no border
    std::int32_t opacity = 255;  // 0 hides the rectangle
    bool visible = false;
};

struct TextProperties {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t colour = 0;
    std::uint32_t shadow = 0;
    std::int32_t alignX = 0;  // as Font::drawLines
    std::int32_t alignY = 0;
    bool visible = false;
};

// The two property sets of one widget kind.
template <typename Properties>
class WidgetWith : public Widget {
public:
    explicit WidgetWith(const Properties& initial) : m_current(initial), m_initial(initial) {}
    Properties& current() { return m_current; }
    const Properties& current() const { return m_current; }
    Properties& initial() { return m_initial; }
    void reset() override { m_current = m_initial; }

protected:
    Properties m_current;
    Properties m_initial;
};

class ContainerWidget final : public WidgetWith<ContainerProperties> {
public:
    using WidgetWith::WidgetWith;
    ContainerWidget() : WidgetWith(ContainerProperties{}) {}
    void draw(PixToolkit& canvas, const WidgetLayer& layer, std::int32_t x,
              std::int32_t y) const override;
    // Also resets the layer shown, so a reset reaches every nested layer.
    void reset() override;
};

class SpriteWidget final : public WidgetWith<SpriteProperties> {
public:
    using WidgetWith::WidgetWith;
    void draw(PixToolkit& canvas, const WidgetLayer& layer, std::int32_t x,
              std::int32_t y) const override;
};

class RectWidget final : public WidgetWith<RectProperties> {
public:
    using WidgetWith::WidgetWith;
    void draw(PixToolkit& canvas, const WidgetLayer& layer, std::int32_t x,
              std::int32_t y) const override;
};

class TextWidget final : public WidgetWith<TextProperties> {
public:
    using WidgetWith::WidgetWith;
    // The screen's text in the screen's font; nothing without a font.
    void draw(PixToolkit& canvas, const WidgetLayer& layer, std::int32_t x,
              std::int32_t y) const override;
};

}  // namespace mrth::tarnwick
