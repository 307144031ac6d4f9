// The game client's frame in the window: the shell's layout, the window
// mode and its requests to the window, the viewport, the window status for
// the server and the side panels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/MainSurfaceState.h"
#include "platform/WindowSizeLimits.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameStateServices.h"

namespace mrth::tarnwick {
namespace {

// Keeps the frame, the content and the window at sizes that agree with one another. checkFrameSize
// settles the window size, applies the queued side panel events and lays out again through
// setFrameSize and fitCanvas when something differs. updateWindowMode turns the stored preferences
// into requests to the window and a content size, and marks the frame size dirty so that the next
// checkFrameSize picks the change up. Requests go into the frame record being recorded, so they
// are skipped when there is none. The render context is created on first use, and the size members
// hold the layout until then.
constexpr std::int32_t ResizableMode = 2;
constexpr std::int32_t OpenPanel = 1;
constexpr std::int32_t ClosePanel = 2;
// One byte for the mode and two for each of the width and the height; a field added in
// sendWindowStatus has to be counted here too.
constexpr std::uint64_t WindowStatusBytes = 5;

std::int32_t RoundHalfAway(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

// 64-bit sums of sizes, kept within 32 bits.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

FramePresenter& Client::framePresenter() const {
    return m_framePresenter != nullptr ? *m_framePresenter : FramePresenter::getInstance();
}

SoftwareRenderContext& Client::renderContext() const {
    if (!m_renderContext) {
        // Before the first fitCanvas the sizes can still be 0, so each is raised to at least 1.
        m_renderContext = std::make_unique<SoftwareRenderContext>(
            framePresenter(), std::max(m_viewWidth, 1), std::max(m_viewHeight, 1),
            std::max(m_frameWidth, 1), std::max(m_frameHeight, 1));
        // fitCanvas lays out only a context that already exists, so a layout computed earlier is
        // applied here. A view width of 0 means fitCanvas has not run yet and will apply the
        // layout itself.
        if (m_viewWidth > 0) applyLayout(*m_renderContext);
        // setViewportInsets likewise passes the viewport on only to an existing context; this
        // hands over the one it stored before.
        m_renderContext->Viewport().SetGameViewRect(m_viewport);
    }
    return *m_renderContext;
}

void Client::applyLayout(SoftwareRenderContext& context) const {
    // The canvas shows in the display area; the frame is its smallest game
    // view.
    context.SetMinimumSize(m_frameWidth, m_frameHeight);
    context.SetWindowSize(m_viewWidth, m_viewHeight);
    context.ApplyLayout(m_horizontalOffset, m_displayedWidth, m_displayedHeight);
}

const CanvasViewport& Client::canvasViewport() const {
    return renderContext().Viewport();
}

void Client::applyUiQuality() {
    if (m_clientPreferences) renderContext().SetUiScaling(m_clientPreferences->uiQuality().value());
}

void Client::setWindowSize(std::int32_t width, std::int32_t height) {
    m_windowWidth = width;
    m_windowHeight = height;
}

void Client::setContentSize(std::int32_t width, std::int32_t height) {
    m_contentWidth = width;
    m_contentHeight = height;
}

void Client::setFrameDimensions(std::int32_t width, std::int32_t height) {
    m_frameWidth = width;
    m_frameHeight = height;
}

// Fits the content into the view, keeping its proportions, and centres it horizontally. Content
// smaller than the view is not enlarged. A view of 1000x600 with content of 800x1200 skips the
// width step; the height step then gives 400x600 and an offset of 300.
void Client::fitCanvas() {
    const std::int32_t viewWidth = std::max({m_windowWidth, m_frameWidth, 1});
    const std::int32_t viewHeight = std::max({m_windowHeight, m_frameHeight, 1});
    // 64 bits: sizes reach 2^31 - 1, so their products overflow 32 bits.
    std::int64_t displayedWidth = m_contentWidth;
    std::int64_t displayedHeight = m_contentHeight;
    if (m_contentWidth > viewWidth) {
        displayedWidth = viewWidth;
        displayedHeight = std::int64_t{m_contentHeight} * viewWidth / m_contentWidth;
    }
    // The height is tested after the width step, because content narrowed to the view can still be
    // too tall. The width is computed from the content size again, not from the rounded result
    // above, and can only come out smaller.
    if (displayedHeight > viewHeight && m_contentHeight > 0) {
        displayedHeight = viewHeight;
        displayedWidth = std::int64_t{m_contentWidth} * viewHeight / m_contentHeight;
    }
    const auto offset = static_cast<std::int32_t>((viewWidth - displayedWidth) / 2);
    // Both now lie between 0 and the content size.
    m_displayedWidth = static_cast<std::int32_t>(displayedWidth);
    m_displayedHeight = static_cast<std::int32_t>(displayedHeight);
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    m_horizontalOffset = offset;
    if (m_renderContext) applyLayout(*m_renderContext);
    setFullRedraw(true);
    m_frameResized = true;
    m_rendererResizePending = true;
    // Zero insets put the viewport back to the whole canvas, so insets set earlier do not survive
    // a new layout.
    m_frameLayoutChanged = setViewportInsets(0, 0, 0, 0);
}

// Returns true only when the viewport changed; a negative inset is refused and leaves it as it
// was. On an 800x600 canvas, insets of top 10, right 20, bottom 30 and left 40 give a viewport at
// (40, 10) of 740x560.
bool Client::setViewportInsets(std::int32_t top, std::int32_t right, std::int32_t bottom,
                               std::int32_t left) {
    if (top < 0 || right < 0 || bottom < 0 || left < 0) return false;
    const Rect viewport(left, top, Clamp32(std::int64_t{shellCanvasWidth()} - right - left),
                        Clamp32(std::int64_t{shellCanvasHeight()} - top - bottom));
    if (viewport == m_viewport) return false;
    m_viewport = viewport;
    if (m_renderContext) m_renderContext->Viewport().SetGameViewRect(viewport);
    return true;
}

Rect Client::getViewportRect() const {
    // Asking for the rectangle does not create a context; without one the zoom counts as 1. The
    // division truncates, so 801 at zoom 2 becomes 400.
    const float zoom = m_renderContext ? m_renderContext->Viewport().Zoom() : 1.0f;
    const auto scaled = [zoom](std::int32_t value) {
        return static_cast<std::int32_t>(static_cast<float>(value) / zoom);
    };
    return Rect(scaled(m_viewport.x), scaled(m_viewport.y), scaled(m_viewport.width),
                scaled(m_viewport.height));
}

void Client::checkFrameSize() {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // While a size this client asked for is on its way to the window, the
    // drawable size is the old one: laid out for and stored as the window
    // size, it would make the next window-mode update ask for it back. The
    // frame is laid out for the size asked for instead.
    const GpuFrameRecord* const record = recordingRecord();
    if (record != nullptr && (record->requests.flags & WindowRequests::Size) != 0) {
        setWindowSize(record->requests.requestedWidth, record->requests.requestedHeight);
    } else if (record != nullptr && record->sizeRequestInFlight != 0) {
        setWindowSize(record->window.client.width, record->window.client.height);
    } else if (m_surfaceState != nullptr && m_surfaceState->DrawableSize(width, height)) {
        setWindowSize(width, height);
    }
    // This has to come between the window size and the comparison: it can change the frame width
    // and mark the size dirty, and the updateWindowMode it may call reads the window size just
    // set.
    applySidePanelEvents();
    const std::int32_t wantedWidth = std::max(m_windowWidth, m_frameWidth);
    const std::int32_t wantedHeight = std::max(m_windowHeight, m_frameHeight);
    if (wantedWidth == canvasWidth() && wantedHeight == canvasHeight() && !m_frameSizeDirty &&
        !resizePending()) {
        return;
    }
    // Both flags are cleared before the layout, so that one raised while it runs is kept for the
    // next check.
    m_frameSizeDirty = false;
    setResizePending(false);
    setFrameSize();
}

void Client::setFrameSize() {
    if (GpuFrameRecord* const record = recordingRecord())
        record->requests.requestMinimumSize(m_frameWidth, m_frameHeight);
    fitCanvas();
    onResize(0);
}

void Client::onResize(std::int32_t) {
    noteWindowSizeEvent();
    // Each resize starts the delay anew; updateWindowMode sets the deadline back to 0.
    m_resizeDeadlineMs = nowMs() + ResizeDelayMs;
    m_resizePendingFlag = true;
    resizeRootInterface(true, false);
    if (m_clientPreferences) m_clientPreferences->storeWindowSize(canvasWidth(), canvasHeight());
}

void Client::updateWindowMode() {
    m_resizeDeadlineMs = 0;
    if (!m_clientPreferences) return;
    // The window is never made larger than its bound: asking for more
    // would leave the frame laid out for a size the window does not have.
    const std::int32_t width = BoundWindowClientWidth(m_clientPreferences->windowWidth().value());
    const std::int32_t height =
        BoundWindowClientHeight(m_clientPreferences->windowHeight().value());
    m_resizable = m_clientPreferences->windowMode().value() == ResizableMode;

    if (GpuFrameRecord* const record = recordingRecord()) {
        WindowRequests& requests = record->requests;
        Rect known = record->window.client;
        // A size already requested in this record counts as the known one. With a window 800 wide
        // and a request for 1000 pending, going back to 800 must issue a new request; compared
        // with the window alone it would look unchanged, and the 1000 would stand.
        if ((requests.flags & WindowRequests::Size) != 0) {
            known.width = requests.requestedWidth;
            known.height = requests.requestedHeight;
        }
        if (width != known.width || height != known.height) requests.requestSize(width, height);
        // The window is made resizable in both modes; m_resizable only decides how the content
        // size is chosen below.
        requests.setResizable(true);
    }

    std::int32_t contentWidth = 0;
    std::int32_t contentHeight = 0;
    // In the resizable mode the content follows the window, no smaller than the frame and capped
    // at the maximum. Otherwise it is a fixed size times the zoom, which counts as at least 1: a
    // frame width of 801 at zoom 1.5 is 1201.5 and becomes 1202.
    if (m_resizable) {
        contentWidth = std::min(std::max(m_windowWidth, m_frameWidth), MaxContentWidth);
        contentHeight = std::min(std::max(m_windowHeight, m_frameHeight), MaxContentHeight);
    } else {
        resetCameraLookTarget();
        const double zoom = std::max(m_uiZoom, 1.0f);
        contentWidth = RoundHalfAway(m_frameWidth * zoom);
        contentHeight = RoundHalfAway(DefaultFrameHeight * zoom);
    }
    // The comparison needs the old content size, so it comes before setContentSize. Without the
    // dirty flag, checkFrameSize would skip the layout while the window keeps its size.
    if (contentWidth != m_contentWidth || contentHeight != m_contentHeight) m_frameSizeDirty = true;
    setContentSize(contentWidth, contentHeight);

    if (m_gameState >= GameStateLoadingRegion && m_gameState != GameStateError) sendWindowStatus();
}

void Client::sendWindowStatus() {
    Buffer packet(WindowStatusBytes);
    const std::int32_t mode = m_clientPreferences ? m_clientPreferences->windowMode().value() : 0;
    packet.writeByte(mode);
    packet.writeShort(shellCanvasWidth());
    packet.writeShort(shellCanvasHeight());
    sendClientBody(WindowStatusPacket, packet);
}

// The value packs the panel's width in the high 32 bits and its id in the low 32:
// 0x0000012C00000007 is panel 7 with a width of 300. Opens and closes share one queue, and an
// event that finds it full is dropped.
void Client::queueSidePanelOpen(std::uint64_t value) {
    if (m_sidePanelEvents.size() >= static_cast<std::size_t>(MaxSidePanels)) return;
    m_sidePanelEvents.push_back({OpenPanel, value});
}

void Client::queueSidePanelClose(std::int32_t panelId) {
    if (m_sidePanelEvents.size() >= static_cast<std::size_t>(MaxSidePanels)) return;
    // Going through the unsigned type keeps a negative id out of the high half;
    // applySidePanelEvents casts the low half back, so -1 returns as -1.
    m_sidePanelEvents.push_back({ClosePanel, static_cast<std::uint32_t>(panelId)});
}

bool Client::windowMayGrow(const GpuFrameRecord* record) const {
    return record != nullptr && record->window.fullscreen == 0 && record->window.maximised == 0;
}

void Client::applySidePanelEvents() {
    if (m_sidePanelEvents.empty()) return;
    GpuFrameRecord* const record = recordingRecord();
    const bool mayGrow = windowMayGrow(record);
    const Rect window = record != nullptr ? record->window.frame : Rect();
    // Starts from a size already requested in this record, so that panel widths add to that
    // request instead of replacing it.
    const std::int64_t startWidth = record == nullptr ? 0
                                    : (record->requests.flags & WindowRequests::Size) != 0
                                        ? record->requests.requestedWidth
                                        : record->window.client.width;
    // The right edge of the monitor the window is on; none known: no edge.
    const Rect* const monitor = record != nullptr ? record->window.monitorUnder(window) : nullptr;
    // With no monitor known the edge lies beyond any reachable position, so neither the shift on
    // opening nor the one on closing takes place.
    const std::int64_t rightEdge = monitor != nullptr
                                       ? std::int64_t{monitor->x} + monitor->width
                                       : std::numeric_limits<std::int64_t>::max() / 2;
    std::int64_t width = startWidth;
    std::int64_t left = window.x;
    std::int64_t frameWidth = m_frameWidth;
    bool changed = false;

    for (const SidePanelEvent& event : m_sidePanelEvents) {
        if (event.kind == OpenPanel) {
            const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(event.value));
            const auto panelWidth =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(event.value >> 32));
            const bool open = std::any_of(m_sidePanels.begin(), m_sidePanels.end(),
                                          [id](const SidePanel& panel) { return panel.id == id; });
            // A panel without a width, one already open and one beyond the limit are ignored.
            if (panelWidth == 0 || open ||
                m_sidePanels.size() >= static_cast<std::size_t>(MaxSidePanels)) {
                continue;
            }
            m_sidePanels.push_back({id, panelWidth});
            // The frame widens even when the window may not grow, as in fullscreen.
            frameWidth += panelWidth;
            changed = true;
            if (mayGrow) {
                width += panelWidth;
                // A window that would pass the monitor's right edge moves left until it touches
                // it. At 1200 with a width of 700 and an edge at 1920, a panel of 300 gives a
                // width of 1000 and a left of 920.
                if (left + width > rightEdge) left = rightEdge - width;
            }
        } else {
            const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(event.value));
            const auto found =
                std::find_if(m_sidePanels.begin(), m_sidePanels.end(),
                             [id](const SidePanel& panel) { return panel.id == id; });
            if (found == m_sidePanels.end()) continue;
            const std::int32_t panelWidth = found->width;
            m_sidePanels.erase(found);
            frameWidth -= panelWidth;
            changed = true;
            if (mayGrow) {
                // Tested before the width shrinks, because afterwards the window would no longer
                // reach the edge. A window touching it stays there: 920 with a width of 1000
                // becomes 1220 with 700 when a panel of 300 closes.
                const bool atRightEdge = left + width == rightEdge;
                width -= panelWidth;
                if (atRightEdge) left += panelWidth;
            }
        }
    }

    if (frameWidth != m_frameWidth) {
        const std::int32_t newWidth = std::max(Clamp32(frameWidth), DefaultFrameWidth);
        if (newWidth != m_frameWidth) m_frameSizeDirty = true;
        m_frameWidth = newWidth;
    }
    // The window is moved only if the panels shifted it, and a position already requested is not
    // requested again.
    if (record != nullptr && left != window.x) {
        WindowRequests& requests = record->requests;
        const bool held = (requests.flags & WindowRequests::Position) != 0 &&
                          requests.requestedX == left && requests.requestedY == window.y;
        if (!held) requests.requestPosition(Clamp32(left), window.y);
    }
    if (m_clientPreferences && width != startWidth) {
        (void)m_clientPreferences->windowWidth().set(std::max(Clamp32(width), DefaultFrameWidth),
                                                     Notify::No);
        updateWindowMode();
    } else if (changed) {
        // The window width can stay the same, as when it may not grow, yet the content size still
        // has to follow the new frame width.
        updateWindowMode();
    }

    // Summed afresh from the open panels; closeSidePanels later takes this stored total off the
    // window and frame widths.
    std::int64_t sideBars = 0;
    for (const SidePanel& panel : m_sidePanels) sideBars += panel.width;
    if (m_clientPreferences)
        (void)m_clientPreferences->sideBarsWidth().set(Clamp32(sideBars), Notify::Yes);
    m_sidePanelEvents.clear();
}

// Only changes the stored width and the frame; the caller has to run updateWindowMode afterwards
// for the window to be asked to shrink. Without preferences the total counts as 0 and the frame
// width is not reduced for the panels.
void Client::closeSidePanels() {
    const std::int32_t sideBars =
        m_clientPreferences ? m_clientPreferences->sideBarsWidth().value() : 0;
    if (windowMayGrow(recordingRecord()) && m_clientPreferences) {
        const std::int32_t width = m_clientPreferences->windowWidth().value();
        (void)m_clientPreferences->windowWidth().set(
            std::max(Clamp32(std::int64_t{width} - sideBars), DefaultFrameWidth), Notify::No);
    }
    const std::int32_t frameWidth =
        std::max(Clamp32(std::int64_t{m_frameWidth} - sideBars), DefaultFrameWidth);
    if (frameWidth != m_frameWidth) m_frameSizeDirty = true;
    m_frameWidth = frameWidth;
    m_sidePanels.clear();
    if (m_clientPreferences) (void)m_clientPreferences->sideBarsWidth().set(0, Notify::Yes);
}

// The panels are closed first, so that their width is off the stored window width before
// updateWindowMode reads it. That call comes last because it also uses the frame width and the
// zoom reset here.
void Client::fixTitleFrame() {
    if (!m_sidePanels.empty()) closeSidePanels();
    if (m_frameWidth != DefaultFrameWidth || m_frameHeight != DefaultFrameHeight) {
        m_frameWidth = DefaultFrameWidth;
        m_frameHeight = DefaultFrameHeight;
        m_frameSizeDirty = true;
    }
    m_uiZoom = 1.0f;
    updateWindowMode();
}

void Client::onWindowTopmostChanged(bool topmost) {
    // With no record being recorded the change is dropped, not kept for a later frame.
    if (GpuFrameRecord* const record = recordingRecord()) record->requests.setTopmost(topmost);
}

}  // namespace mrth::tarnwick
