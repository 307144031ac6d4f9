// The client console's view: the bounds fitted into the canvas, the
// layout of its panels, the measures of its lines, the scroll bar, the
// snow, and what the mouse does to it.
#include <algorithm>
#include <cmath>

#include "console/ConsoleSnow.h"
#include "console/client/AppFrameFigures.h"
#include "console/client/ConsoleDrawContext.h"
#include "console/client/VethraClientConsole.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth {
namespace {

// What draws before the font has loaded: nothing, at width 0.
const tarnwick::Font& NoFont() {
    // A static, so the reference stays valid for a draw context that outlives the frame it was
    // handed over in.
    static const tarnwick::Font s_none;
    return s_none;
}

// Edges are summed in 64 bits and brought back here, so 2147483647 + 10 stays at 2147483647
// instead of overflowing.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

Rect VethraClientConsole::CanvasRect() const {
    if (!m_client.hasRenderContext())
        return {0, 0, m_client.canvasWidth(), m_client.canvasHeight()};
    const tarnwick::CanvasViewport& viewport = m_client.renderContext().Viewport();
    return {0, 0, viewport.CanvasWidth(), viewport.CanvasHeight()};
}

void VethraClientConsole::PointerToCanvas(std::int32_t windowX, std::int32_t windowY,
                                          std::int32_t& x, std::int32_t& y) const {
    // With no viewport to convert through, window pixels count as canvas pixels one to one.
    if (!m_client.hasRenderContext()) {
        x = windowX;
        y = windowY;
        return;
    }
    m_client.renderContext().Viewport().WindowToCanvas(windowX, windowY, x, y);
}

void VethraClientConsole::Draw() {
    if (!m_client.hasRenderContext()) return;
    DrawInto(m_client.renderContext().GetPixToolkit(), CanvasRect());
}

void VethraClientConsole::DrawInto(tarnwick::PixToolkit& toolkit, const Rect& canvas) {
    // A font that loaded since the first open.
    if (!m_font) TakeFont();
    // The bounds are cut to their overlap with the canvas: x 300 and width 500 on a canvas 640
    // wide give a right edge of 640 and a width of 340. The result is stored, so a canvas that
    // grows again does not bring the old size back.
    const std::int64_t left = std::max(canvas.x, m_bounds.x);
    const std::int64_t top = std::max(canvas.y, m_bounds.y);
    const std::int64_t right =
        std::min(std::int64_t{m_bounds.x} + m_bounds.width, std::int64_t{canvas.x} + canvas.width);
    const std::int64_t bottom = std::min(std::int64_t{m_bounds.y} + m_bounds.height,
                                         std::int64_t{canvas.y} + canvas.height);
    // Bounds wholly off the canvas would give a negative size; they become empty instead.
    SetBounds({Clamp32(left), Clamp32(top), Clamp32(std::max<std::int64_t>(right - left, 0)),
               Clamp32(std::max<std::int64_t>(bottom - top, 0))});
    if (m_relayout) Layout();

    const std::int32_t outputHeight = m_outputPanel.Outer().height;
    if (outputHeight < TotalHeight()) {
        // The share of the output in view: a panel 178 high over 356 of output gives 0.5.
        m_scrollBar.SetRatio(static_cast<float>(outputHeight) / static_cast<float>(TotalHeight()));
        if (!m_scrollBar.Visible()) {
            // OnScrollChanged leaves the position alone while all rows fit, so it is brought up to
            // date here before the bar first appears.
            OnScrollChanged();
            m_scrollBar.SetVisible(true);
        }
    } else {
        m_scrollBar.SetVisible(false);
    }
    m_outputPanel.SetScroll(Scroll());
    m_inputPanel.SetFrameCounter(m_figures->frameCounter.load(std::memory_order_relaxed));

    const tarnwick::Font& font = m_font ? *m_font : NoFont();
    if (!m_drawContext) {
        m_drawContext = std::make_unique<ConsoleDrawContext>(toolkit, font);
    } else {
        // The context is kept between frames, but the toolkit and the font may have changed since
        // the last one, so both are handed over again.
        m_drawContext->SetToolkit(toolkit);
        m_drawContext->SetFont(font);
    }
    // The fraction is cut off: 0.85 gives 216 and 0.5 gives 127.
    m_drawContext->SetAlpha(static_cast<std::int32_t>(m_opacity * 255.0f));
    m_drawContext->DrawRect(m_bounds.x, m_bounds.y, m_bounds.width, m_bounds.height,
                            m_focused ? FocusedOutline : UnfocusedOutline);
    m_outputPanel.Draw(*m_drawContext);
    m_inputPanel.Draw(*m_drawContext);
    m_scrollBar.Draw(*m_drawContext);
}

// One pixel is left free all round for the outline. With the default 500 by 200 bounds and no
// font, the input panel is 12 + 8 = 20 high and the output panel 200 - 20 - 2 = 178. The output
// spans x 1 to 483, where the scroll bar takes over for 16 pixels, and the input panel starts at y
// 179.
void VethraClientConsole::Layout() {
    const std::int32_t x = m_bounds.x;
    const std::int32_t y = m_bounds.y;
    const std::int32_t w = m_bounds.width;
    const std::int32_t inputHeight = GetInputViewHeight();
    const std::int32_t outputHeight = m_bounds.height - inputHeight - 2;
    m_outputPanel.SetRect({x + 1, y + 1, w - (ScrollBarWidth + 2), outputHeight});
    m_inputPanel.SetRect({x + 1, y + 1 + outputHeight, w - 2, inputHeight});
    m_scrollBar.SetRect({x + w - (ScrollBarWidth + 1), y + 1, ScrollBarWidth, outputHeight});
    ViewChanged();
    // Has to follow the SetRect calls, since MeasureText wraps at the output panel's new inner
    // width.
    RemeasureOutput();
    m_relayout = false;
}

void VethraClientConsole::MeasureText(std::string_view text, std::int32_t& rows,
                                      std::int32_t& height) const {
    if (!m_font) return;
    // Declared outside the call so that any text AsFontText puts in it lives until lineCount has
    // read it.
    std::string storage;
    const std::int32_t count = m_font->lineCount(ConsoleDrawContext::AsFontText(text, storage),
                                                 m_outputPanel.Inner().width);
    // An empty line still takes its row.
    rows = std::max(count, 1);
    height = rows * GetLineHeight();
}

void VethraClientConsole::OnScrollChanged() {
    const std::int64_t most = TotalRows() - VisibleRows();
    if (most > 0) {
        // Scroll counts rows up from the newest output, while the position is 1 at the newest.
        // With 40 rows out of view, a scroll of 10 gives 1 - 10/40 = 0.75. The check above also
        // keeps the division from meeting 0.
        m_scrollBar.SetPosition(1.0f - static_cast<float>(Scroll()) / static_cast<float>(most));
    }
}

void VethraClientConsole::DrawSnow() {
    // There is no context until the first DrawInto, and none is made while the client has no
    // render context.
    if (!m_drawContext) return;
    const Rect& area = m_outputPanel.Outer();
    MakeSnow().Run(NowMs(), area.width, area.height, *m_drawContext);
}

bool VethraClientConsole::Contains(std::int32_t x, std::int32_t y) const {
    return x >= m_bounds.x && x <= std::int64_t{m_bounds.x} + m_bounds.width && y >= m_bounds.y &&
           y <= std::int64_t{m_bounds.y} + m_bounds.height;
}

// The order of the tests decides where areas overlap. The thumb comes first because the scroll bar
// lies largely within the grab range of the right edge. At the default bounds without a font,
// (490, 195) is Corner, (250, 190) is Height and (250, 100) is Move, while (250, 182) on the input
// panel is None.
ConsoleDragKind VethraClientConsole::HitTest(std::int32_t x, std::int32_t y) const {
    const Rect& thumb = m_scrollBar.Thumb();
    if (m_scrollBar.Visible() && x >= thumb.x && x < std::int64_t{thumb.x} + thumb.width &&
        y >= thumb.y && y < std::int64_t{thumb.y} + thumb.height)
        return ConsoleDragKind::Thumb;
    const std::int64_t right = std::int64_t{m_bounds.x} + m_bounds.width;
    const std::int64_t bottom = std::int64_t{m_bounds.y} + m_bounds.height;
    // The distance counts on both sides of the edge, so a drag can begin up to 15 pixels outside
    // the bounds, where Contains is already false.
    const bool nearRight = std::abs(x - right) <= EdgeGrabPixels &&
                           y >= std::int64_t{m_bounds.y} - EdgeReachPixels &&
                           y < bottom + EdgeReachPixels;
    const bool nearBottom = std::abs(y - bottom) <= EdgeGrabPixels &&
                            x >= std::int64_t{m_bounds.x} - EdgeReachPixels &&
                            x < right + EdgeReachPixels;
    if (nearRight) return nearBottom ? ConsoleDragKind::Corner : ConsoleDragKind::Width;
    if (nearBottom) return ConsoleDragKind::Height;
    const Rect& output = m_outputPanel.Outer();
    if (x >= output.x && x <= std::int64_t{output.x} + output.width && y >= output.y &&
        y <= std::int64_t{output.y} + output.height)
        return ConsoleDragKind::Move;
    return ConsoleDragKind::None;
}

void VethraClientConsole::ApplyDrag(ConsoleDragKind kind, std::int32_t dx, std::int32_t dy) {
    Rect bounds = m_bounds;
    switch (kind) {
        case ConsoleDragKind::None:
            return;
        case ConsoleDragKind::Thumb: {
            // The distance the thumb can travel. When it fills the bar there is nothing to scroll,
            // and the division below must not be reached.
            const std::int32_t track = m_scrollBar.Inner().height - m_scrollBar.Thumb().height;
            if (track <= 0) return;
            m_scrollBar.SetPosition(m_scrollBar.Position() +
                                    static_cast<float>(dy) / static_cast<float>(track));
            const std::int64_t most = std::max<std::int64_t>(TotalRows() - VisibleRows(), 0);
            // The inverse of OnScrollChanged. On a track of 100 pixels, dragging up 25 from the
            // bottom moves the position from 1 to 0.75; with 40 rows out of view that is a scroll
            // of 10.
            SetScroll(std::llround(static_cast<double>(most) *
                                   (1.0 - static_cast<double>(m_scrollBar.Position()))));
            return;
        }
        case ConsoleDragKind::Move: {
            // Kept on the canvas: not past its left and top edges, nor its
            // right and bottom ones.
            const Rect canvas = CanvasRect();
            std::int64_t x = std::max<std::int64_t>(std::int64_t{bounds.x} + dx, 0);
            std::int64_t y = std::max<std::int64_t>(std::int64_t{bounds.y} + dy, 0);
            const std::int64_t canvasRight = std::int64_t{canvas.x} + canvas.width;
            const std::int64_t canvasBottom = std::int64_t{canvas.y} + canvas.height;
            // Applied after the limit at 0, so the right edge wins: a width of 500 on a canvas of
            // 640 stops at x 140, and bounds wider than the canvas get a negative x, which
            // DrawInto cuts off at the next draw.
            if (x + bounds.width > canvasRight) x = canvasRight - bounds.width;
            if (y + bounds.height > canvasBottom) y = canvasBottom - bounds.height;
            bounds.x = Clamp32(x);
            bounds.y = Clamp32(y);
            break;
        }
        case ConsoleDragKind::Height:
            // The minimum holds for the result, not the movement: a console set to a height of 60
            // jumps to 100 at the first height drag, even one of 5 pixels.
            bounds.height =
                Clamp32(std::max<std::int64_t>(std::int64_t{bounds.height} + dy, MinimumHeight));
            break;
        case ConsoleDragKind::Width:
            bounds.width =
                Clamp32(std::max<std::int64_t>(std::int64_t{bounds.width} + dx, MinimumWidth));
            break;
        case ConsoleDragKind::Corner:
            bounds.width =
                Clamp32(std::max<std::int64_t>(std::int64_t{bounds.width} + dx, MinimumWidth));
            bounds.height =
                Clamp32(std::max<std::int64_t>(std::int64_t{bounds.height} + dy, MinimumHeight));
            break;
    }
    // This only marks the layout as due. The panels keep their old rectangles until the next draw,
    // and HitTest goes by those for the thumb and the output panel but by the new bounds for the
    // edges.
    SetBounds(bounds);
}

}  // namespace mrth
