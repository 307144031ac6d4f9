/*
 * Draws the widgets onto a canvas and resets containers. A draw call receives the holding layer's
 * origin, adds the widget's current position, and leaves early when the widget is hidden. A
 * container hands the sum to another layer's draw, which calls its own widgets in turn, so nesting
 * works by recursion. A sprite takes its image from the holding layer, while a text goes through
 * that layer to the owning screen for its font and string.
 */
#include "tarnwick/morvith3/interface/Widget.h"

#include "core/Rect.h"
#include "tarnwick/morvith3/interface/WidgetLayer.h"
#include "tarnwick/morvith3/interface/WidgetScreen.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

void ContainerWidget::draw(PixToolkit& canvas, const WidgetLayer&, std::int32_t x,
                           std::int32_t y) const {
    if (!m_current.visible || m_current.layer == nullptr) return;
    // Origins add up through nesting: a container at (10, 5) drawn at (100, 50) draws its layer at
    // (110, 55).
    m_current.layer->draw(canvas, x + m_current.x, y + m_current.y);
}

void ContainerWidget::reset() {
    // The copy comes first, so the layer reset below is the one the initial set names.
    m_current = m_initial;
    if (m_current.layer != nullptr) m_current.layer->reset();
}

void SpriteWidget::draw(PixToolkit& canvas, const WidgetLayer& layer, std::int32_t x,
                        std::int32_t y) const {
    if (!m_current.visible || m_current.alpha == 0) return;
    const Sprite* image = layer.image(m_current.image);
    if (image == nullptr) return;
    canvas.DrawSpriteRegion(*image, x + m_current.x, y + m_current.y, m_current.sourceX,
                            m_current.sourceY, m_current.sourceWidth, m_current.sourceHeight,
                            m_current.alpha, m_current.mirror);
}

void RectWidget::draw(PixToolkit& canvas, const WidgetLayer&, std::int32_t x,
                      std::int32_t y) const {
    // Opacity acts as a switch here; the strength drawn comes from the top byte of each colour.
    if (!m_current.visible || m_current.opacity == 0) return;
    std::int32_t left = x + m_current.x;
    std::int32_t top = y + m_current.y;
    const auto alphaOf = [](std::uint32_t argb) { return static_cast<std::int32_t>(argb >> 24); };
    if (alphaOf(m_current.border) != 0) {
        // The border lies outside the fill: a 10 x 4 rectangle gets a 12 x 6 border, and its fill
        // then starts one pixel further in.
        canvas.DrawRectAlpha(left, top, m_current.width + 2, m_current.height + 2,
                             m_current.border & 0xFFFFFFu, alphaOf(m_current.border));
        ++left;
        ++top;
    }
    if (alphaOf(m_current.fill) != 0) {
        canvas.FillRectAlpha(left, top, m_current.width, m_current.height,
                             m_current.fill & 0xFFFFFFu, alphaOf(m_current.fill));
    }
}

void TextWidget::draw(PixToolkit& canvas, const WidgetLayer& layer, std::int32_t x,
                      std::int32_t y) const {
    if (!m_current.visible || layer.owner() == nullptr) return;
    const Font* font = layer.owner()->font();
    if (font == nullptr) return;
    font->drawLines(layer.owner()->text(),
                    Rect{x + m_current.x, y + m_current.y, m_current.width, m_current.height},
                    m_current.colour, static_cast<std::int32_t>(m_current.shadow), m_current.alignX,
                    m_current.alignY, font->base(), canvas);
}

}  // namespace mrth::tarnwick
