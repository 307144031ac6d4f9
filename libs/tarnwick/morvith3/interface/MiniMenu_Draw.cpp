/*
 * Draws the open menu and the feedback after an action: a click cross with the action's text
 * beside it. The menu part relies on layout() having set the box, and finds the hovered row afresh
 * on each draw. The cross runs on a timer that showClickCross resets and the cycle step advances:
 * for one duration the sprite animates with its text, for a second one the text stays alone, then
 * nothing is drawn.
 */
#include <algorithm>

#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

namespace {

constexpr std::uint32_t MenuBlack = 0xff000000;
constexpr std::uint32_t ActionBoxColour = 0x666666;
constexpr std::int32_t HoverHaptic = 4;
constexpr std::int32_t CrossHalfSize = 8;

}  // namespace

void MiniMenu::draw(PixToolkit& toolkit, std::int32_t pointerX, std::int32_t pointerY) {
    toolkit.FillRect(m_x, m_y, m_width, m_height, BackgroundColour);
    const std::int32_t header = m_rowHeight * m_headerRows;
    toolkit.DrawRect(m_x + 1, m_y + m_topMargin + header, m_width - 2,
                     m_height - m_bottomMargin - header, MenuBlack);
    if (m_host.drawsHeader()) {
        toolkit.FillRect(m_x + 1, m_y + 1, m_width - 2, m_rowHeight + 1, MenuBlack);
        if (m_font)
            m_font->drawLeft("Choose Option", m_x + 3, m_y + m_rowHeight - 1, BackgroundColour, -1,
                             toolkit);
    }
    const std::int32_t hovered = rowAt(pointerX, pointerY);
    // Haptics come once per row entered, not on each draw. Leaving the rows resets m_hoveredRow to
    // -1 below, so coming back to the same row counts as entering it again.
    if (hovered != m_hoveredRow && hovered >= 0) {
        m_hoveredRow = hovered;
        if (m_host.hapticOnHover()) m_host.requestHaptic(HoverHaptic);
    }
    if (m_font) {
        for (std::int32_t i = 0; i < m_count; ++i) {
            const std::uint32_t colour = i == hovered ? HoveredTextColour : TextColour;
            m_font->drawLeft(rowText(i), m_x + m_textIndent, rowTop(i) + m_rowHeight - 1, colour, 0,
                             toolkit);
        }
    }
    if (hovered < 0) m_hoveredRow = -1;
}

void MiniMenu::showClickCross(std::int32_t x, std::int32_t y, std::int32_t kind,
                              std::string_view targetText, std::string_view optionText) {
    m_crossX = x;
    m_crossY = y;
    m_crossKind = kind;
    m_crossTarget.assign(targetText);
    m_crossOption.assign(optionText);
    // Restarting the timer lets a new action replace a cross that is still showing.
    m_crossTimer = 0;
    m_crossActive = true;
    ++m_changes;
    if (kind == 1 && m_host.hapticOnOp()) m_host.requestHaptic(HoverHaptic);
}

void MiniMenu::setCrossSprite(std::int32_t group, bool fade) {
    ++m_changes;
    // Only noted here; the sprites are loaded by the next drawClickCross in its sprite phase, and
    // -1 means no change is waiting.
    m_pendingCrossGroup = group;
    m_crossFade = fade;
}

void MiniMenu::drawClickCross(PixToolkit& toolkit) {
    if (!m_crossShown || !m_crossActive) return;
    const std::int32_t t = m_crossTimer;
    const std::int32_t d = m_crossDuration;
    if (t >= 2 * d) return;
    if (t < d) {
        if (m_pendingCrossGroup != -1) {
            m_crossSprites = m_host.loadCrossSprites(m_pendingCrossGroup);
            // Cleared even when the load came back empty, so a failed group is not requested on
            // every draw.
            m_pendingCrossGroup = -1;
        }
        std::int32_t w = 0;
        const auto n = static_cast<std::int32_t>(m_crossSprites.size());
        if (n > 0) {
            const std::int32_t half = n / 2;
            // The first half of the frames serves walks, the second half scene actions. With 8
            // frames, d = 20 and t = 10, a walk shows frame 2 and an action frame 6.
            const std::int32_t frame =
                std::min(t * half / d + (m_crossKind == 1 ? half : 0), n - 1);
            const Sprite* sprite = m_crossSprites[static_cast<std::size_t>(frame)].get();
            if (sprite != nullptr) {
                w = sprite->m_width;
                if (m_crossFade)
                    toolkit.DrawSpriteAlpha(*sprite, m_crossX - CrossHalfSize,
                                            m_crossY - CrossHalfSize, 255 - t * 255 / d);
                else
                    toolkit.DrawSprite(*sprite, m_crossX - CrossHalfSize, m_crossY - CrossHalfSize);
            }
        }
        drawActionText(toolkit, w, 255);
        return;
    }
    const Sprite* first = m_crossSprites.empty() ? nullptr : m_crossSprites.front().get();
    // No sprite is drawn now, but its width still counts so the text does not jump sideways. Alpha
    // starts at 255 when t = d and falls towards 0: with d = 20, t = 30 gives 128. It matters only
    // when fading is on.
    drawActionText(toolkit, first != nullptr ? first->m_width : 0, 255 + (d - t) * 510 / (2 * d));
}

void MiniMenu::drawActionText(PixToolkit& toolkit, std::int32_t spriteWidth, std::int32_t alpha) {
    if (!m_actionTextShown || m_crossOption.empty() || !m_font) return;
    std::string text = m_crossOption;
    // The closing tag ends a colour opened inside the target text.
    if (!m_crossTarget.empty()) text.append(1, ' ').append(m_crossTarget).append("</col>");
    const std::int32_t tw = m_font->stringWidth(text);
    const std::int32_t fontHeight = m_font->ascent() + m_font->descent();
    // Right of the canvas middle the text goes to the left of the cross, which keeps it from
    // running off the near edge. With crossX 500 on a canvas 800 wide, text width 60 and sprite
    // width 16, x is 416.
    const std::int32_t x = m_crossX > toolkit.Width() / 2 ? m_crossX - tw - spriteWidth - 8
                                                          : m_crossX + spriteWidth + 8;
    const std::int32_t y = m_crossY;
    if (m_crossFade && alpha < 255) {
        if (alpha <= 0) return;
        toolkit.DrawRectAlpha(x - 5, y - 8, tw + 10, fontHeight + 10, 0, alpha);
        toolkit.FillRectAlpha(x - 4, y - 7, tw + 8, fontHeight + 8, ActionBoxColour, alpha);
        m_font->drawLeftAlpha(text, x, y + fontHeight / 2, TextColour, alpha, toolkit);
        return;
    }
    toolkit.DrawRect(x - 5, y - 8, tw + 10, fontHeight + 10, MenuBlack);
    // The fill lies one pixel inside the rectangle, leaving a one-pixel border.
    toolkit.FillRect(x - 4, y - 7, tw + 8, fontHeight + 8, ActionBoxColour);
    m_font->drawLeft(text, x, y + fontHeight / 2, TextColour, -1, toolkit);
}

}  // namespace mrth::tarnwick
