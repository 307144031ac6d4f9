/*
 * Lays out and draws the console's boxes: the output, the input line and the scroll bar. SetRect
 * works out the inner area from the outer one, the borders and the margins, then calls Resized;
 * Draw paints the borders and the fill and leaves the rest to DrawContent, which works inside that
 * inner area. The output and input panels read the DevConsole as they draw, while the scroll bar
 * keeps its own position and ratio and derives its thumb from them.
 */
#include "console/client/ConsolePanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/DevConsole.h"
#include "console/client/ConsoleDrawContext.h"
#include "tarnwick/morvith3/pix/Font.h"

namespace mrth {
namespace {

struct LevelColourEntry {
    ConsoleLevel level;
    std::uint32_t colour;
};

constexpr LevelColourEntry LevelColours[] = {
    {ConsoleLevel::Info, 0xE0E0E0},    {ConsoleLevel::Reply, 0xA0FFA0},
    {ConsoleLevel::Warning, 0xC0C040}, {ConsoleLevel::Error, 0xFF6060},
    {ConsoleLevel::Echo, 0xC0C0A0},    {static_cast<ConsoleLevel>(6), 0xA0FFA0},
};
constexpr std::uint32_t OtherLevelColour = 0x808080FF;

// What the input line shows: the typed text, never markup.
std::string Shown(std::string_view text) {
    return tarnwick::Font::quoteMarkup(text);
}

// Halves round away from zero, so 2.5 becomes 3.
std::int32_t Round(float value) {
    return static_cast<std::int32_t>(std::lround(value));
}

}  // namespace

void ConsolePanel::SetRect(const Rect& rect) {
    // An unchanged rectangle ends here, so borders and margins must be set before the call;
    // changed later, they count only once a different rectangle comes in.
    if (rect == m_outer) return;
    m_outer = rect;
    const std::int32_t left = leftBorder ? 1 : 0;
    const std::int32_t top = topBorder ? 1 : 0;
    const std::int32_t right = rightBorder ? 1 : 0;
    const std::int32_t bottom = bottomBorder ? 1 : 0;
    m_inner.x = rect.x + left + marginLeft;
    m_inner.y = rect.y + top + marginTop;
    // A width of 100 with both borders and margins of 3 leaves 92. The floor of 0 keeps a box
    // smaller than its margins from getting a negative size.
    m_inner.width = std::max(rect.width - right - marginRight - left - marginLeft, 0);
    m_inner.height = std::max(rect.height - bottom - marginBottom - top - marginTop, 0);
    Resized();
}

void ConsolePanel::Draw(ConsoleDrawContext& context) {
    std::int32_t x = m_outer.x;
    std::int32_t y = m_outer.y;
    std::int32_t w = m_outer.width;
    std::int32_t h = m_outer.height;
    // Each border drawn takes its pixel off the rectangle, so the lines after it and the fill
    // cover only what is left. A 10 by 10 box at the origin with all four borders is filled from
    // (1, 1) at 8 by 8, the same as the inner area without margins.
    if (leftBorder) {
        context.DrawLine(x, y, x, y + h, borderColour);
        ++x;
        --w;
    }
    if (topBorder) {
        context.DrawLine(x, y, x + w, y, borderColour);
        ++y;
        --h;
    }
    if (rightBorder) {
        context.DrawLine(x + w, y, x + w, y + h, borderColour);
        --w;
    }
    if (bottomBorder) {
        context.DrawLine(x, y + h, x + w, y + h, borderColour);
        --h;
    }
    if (fill) context.FillRect(x, y, w, h, fillColour);
    // DrawContent can therefore count on an inner area of at least one pixel each way.
    if (m_inner.width > 0 && m_inner.height > 0) DrawContent(context);
}

ConsoleOutputPanel::ConsoleOutputPanel(const DevConsole& console) : m_console(console) {}

std::uint32_t ConsoleOutputPanel::LevelColour(std::int32_t level) {
    for (const LevelColourEntry& entry : LevelColours)
        if (static_cast<std::int32_t>(entry.level) == level) return entry.colour;
    return OtherLevelColour;
}

void ConsoleOutputPanel::DrawContent(ConsoleDrawContext& context) {
    const Rect& inner = Inner();
    const std::int64_t innerBottom = std::int64_t{inner.y} + inner.height;
    const std::int32_t lineHeight = m_console.GetLineHeight();
    context.SetClip(inner);
    // Scrolling starts the stack below the panel: with an inner bottom of 200, a scroll of 3 and
    // rows of 14 it starts at 242. The sum is 64-bit because a long scroll times the row height
    // may not fit 32 bits.
    std::int64_t bottom = innerBottom + std::int64_t{m_scroll} * lineHeight;
    for (const ConsoleOutputLine& line : m_console.Output()) {
        // From here on bottom is this line's top edge and the bottom edge of the next line in the
        // walk. In the example, one-row lines get tops of 228, 214 and 200, and the first two are
        // skipped as below the panel.
        bottom -= line.height;
        if (innerBottom >= bottom) {
            // A box as high as the line's rows: the font breaks it at the
            // width as the measure did.
            context.DrawTextBox(
                line.text, {inner.x, static_cast<std::int32_t>(bottom), inner.width, line.height},
                LevelColour(static_cast<std::int32_t>(line.level)), lineHeight);
        }
        // Tested after drawing, so a line that straddles the top edge is still drawn and the clip
        // trims it; what follows lies wholly above.
        if (bottom < inner.y) break;
    }
    context.ResetClip();
}

ConsoleInputPanel::ConsoleInputPanel(const DevConsole& console) : m_console(console) {}

bool ConsoleInputPanel::CaretShownAt(std::int32_t frames) {
    // The second modulo brings a negative counter into range: -1 becomes the last frame of the
    // period. The caret is hidden from frame 0 through CaretHiddenFrames and shown for the rest.
    return (frames % CaretPeriodFrames + CaretPeriodFrames) % CaretPeriodFrames > CaretHiddenFrames;
}

void ConsoleInputPanel::DrawContent(ConsoleDrawContext& context) {
    const Rect& inner = Inner();
    const std::int32_t ascent = context.Ascent();
    const std::int32_t descent = context.Descent();
    // Centres the text's height in the panel: with a height of 20, an ascent of 10 and a descent
    // of 4, the line ends 3 pixels above the bottom and the baseline is 4 higher.
    const std::int32_t lineBottom =
        inner.y + inner.height - (inner.height - (ascent + descent)) / 2;
    const std::int32_t baseline = lineBottom - descent;
    // The line may be a whole paste: it stays inside the panel, between its
    // margins and below its border.
    const Rect& outer = Outer();
    const std::int32_t top = outer.y + (topBorder ? 1 : 0);
    context.SetClip({inner.x, top, inner.width, outer.y + outer.height - top});
    constexpr std::string_view Prompt = ">";
    context.DrawText(Prompt, inner.x, baseline, thirdColour);

    const ConsoleInputLine& line = m_console.InputLine();
    const std::string_view text = line.Text();
    const std::int32_t x0 = inner.x + context.TextWidth(Prompt) + PromptGapPixels;
    // Zero or negative when the prompt fills the panel; CharactersShownWithin then gives 0 and no
    // typed text shows.
    const std::int32_t room = inner.x + inner.width - x0;
    // Only what can show is measured and drawn, every frame: the rest of a
    // long line lies past the panel's edge.
    const std::size_t shown = context.CharactersShownWithin(text, room);
    const std::string_view visible = text.substr(0, shown);
    context.DrawText(Shown(visible), x0, baseline, thirdColour);
    // From x0; anything past what is drawn lies beyond the edge.
    const auto widthBefore = [&](std::int32_t count) {
        // A position past the drawn text is placed one pixel beyond the edge, 201 for a room of
        // 200, so a selection running off the panel is filled right up to the clip.
        if (static_cast<std::size_t>(count) > shown) return std::max(room, 0) + 1;
        // Measured on the quoted text, since that is what is drawn.
        return context.TextWidth(Shown(visible.substr(0, static_cast<std::size_t>(count))));
    };
    // The anchor may lie on either side of the cursor, hence the ordering; when the two are equal
    // nothing is selected.
    if (line.Anchor() != ConsoleInputLine::NoAnchor && line.Anchor() != line.Cursor()) {
        const std::int32_t lo = std::min(line.Anchor(), line.Cursor());
        const std::int32_t hi = std::max(line.Anchor(), line.Cursor());
        const std::int32_t left = x0 + widthBefore(lo);
        context.FillRect(left, baseline - ascent, x0 + widthBefore(hi) - left, ascent + descent,
                         selectionColour);
        const std::size_t selectedEnd = std::min(static_cast<std::size_t>(hi), shown);
        // Guards the substr below: a selection that starts past the visible part would make the
        // unsigned length wrap around.
        if (static_cast<std::size_t>(lo) < selectedEnd) {
            context.DrawText(Shown(visible.substr(static_cast<std::size_t>(lo),
                                                  selectedEnd - static_cast<std::size_t>(lo))),
                             left, baseline, selectedTextColour);
        }
    }
    // The caret needs the line's own consent, the right part of the blink and a cursor within the
    // visible part.
    if (line.IsCaretVisible() && CaretShownAt(m_frameCounter) &&
        static_cast<std::size_t>(line.Cursor()) <= shown) {
        const std::int32_t x = x0 + widthBefore(line.Cursor());
        context.DrawLine(x, baseline - ascent, x, lineBottom, thirdColour);
    }
    context.ResetClip();
}

void ConsoleScrollBar::SetVisible(bool visible) {
    m_visible = visible;
    UpdateThumb();
}

void ConsoleScrollBar::SetPosition(float position) {
    // Written as a test for greater than zero so that a NaN, which fails every comparison, ends up
    // as 0.
    m_position = position > 0.0f ? std::min(position, 1.0f) : 0.0f;
    UpdateThumb();
}

void ConsoleScrollBar::SetRatio(float ratio) {
    m_ratio = ratio > 0.0f ? std::min(ratio, 1.0f) : 0.0f;
    UpdateThumb();
}

// The thumb is a stored result of the inner area, visibility, ratio and position, so a change to
// one of them has to be followed by this call.
void ConsoleScrollBar::UpdateThumb() {
    const Rect& inner = Inner();
    if (!m_visible) {
        m_thumb = Rect(inner.x, inner.y, 0, 0);
        return;
    }
    const std::int32_t height = Round(static_cast<float>(inner.height) * m_ratio);
    // The position spreads the free space above the thumb: with an inner height of 100, a ratio of
    // 0.25 and a position of 0.5, the thumb is 25 high and starts 38 down (37.5 rounded). At
    // position 1 it ends flush with the bottom.
    const std::int32_t y = inner.y + Round(static_cast<float>(inner.height - height) * m_position);
    m_thumb = Rect(inner.x, y, inner.width, height);
}

void ConsoleScrollBar::DrawContent(ConsoleDrawContext& context) {
    if (m_visible)
        context.FillRect(m_thumb.x, m_thumb.y, m_thumb.width, m_thumb.height, thirdColour);
}

}  // namespace mrth
