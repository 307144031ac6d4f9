// The world map drawn into a component: the loading bar until its area is
// in, then the squares, the elements and the staff's coordinate line; the
// overview; the image cache's ageing.
#include <cmath>

#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"
#include "tarnwick/morvith3/worldmap/WorldMapLoader.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t LoadingBarRgb = 0xFF0000;
constexpr std::uint32_t LoadingTextRgb = 0xFFFFFF;
constexpr std::int32_t NoShadow = -1;
// The frame leaves a margin of 2 pixels around a bar of 300 by 30: it starts at cx - 152 and cy -
// 38, the bar at cx - 150 and cy - 36. Change these sizes together with the offsets in
// drawLoadingBar.
constexpr std::int32_t LoadingFrameWidth = 304;
constexpr std::int32_t LoadingFrameHeight = 34;
constexpr std::int32_t LoadingBarHeight = 30;
constexpr std::uint32_t CoordinateRgb = 0xFFFF00;

// Restores the toolkit's clip on every way out of a draw.
class SavedClip {
public:
    // The clip is read at construction, so the object must exist before the draw sets its own
    // clip.
    explicit SavedClip(PixToolkit& toolkit) : m_toolkit(toolkit) { toolkit.GetClip(m_clip); }
    ~SavedClip() { m_toolkit.RestoreClip(m_clip); }
    SavedClip(const SavedClip&) = delete;
    SavedClip& operator=(const SavedClip&) = delete;

private:
    PixToolkit& m_toolkit;
    ClipRect m_clip;
};

}  // namespace

// Calls load again on each call until the area data reports itself loaded, so a draw that finds
// the data not yet in simply tries again next time. Without area data or a current area it is
// false and nothing is loaded.
bool WorldMap::ensureLoaded() {
    if (!m_areaData || !m_currentArea) return false;
    if (!m_areaData->isLoaded())
        m_areaData->load(*m_worldMapArchive, m_currentArea->internalName(),
                         m_host.includeHiddenElements());
    return m_areaData->isLoaded();
}

// One step per call, so flashing runs at the pace of the draws. With a period of 3, a count of 2
// and the phase at 0, the third call ends the first period and the sixth ends the second and
// empties the set. m_flashForever keeps the set however many periods have passed.
void WorldMap::advanceFlash() {
    if (m_flashing.empty()) return;
    if (++m_flashPhase >= m_flashPeriod) {
        m_flashPhase = 0;
        ++m_flashPeriodsDone;
    }
    if (m_flashPeriodsDone >= m_flashCount && !m_flashForever) m_flashing.clear();
}

void WorldMap::draw(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    std::int32_t cycle, PixToolkit& toolkit) {
    const SavedClip saved(toolkit);
    // SetClip takes the right and bottom edges, while FillRect takes a width and a height.
    toolkit.SetClip(x, y, x + width, y + height);
    toolkit.FillRect(x, y, width, height, 0);
    // Without a loader the progress counts as 0, so the loading bar is drawn.
    const std::int32_t progress = m_loader ? m_loader->progress() : 0;
    if (progress < WorldMapLoader::Done) {
        drawLoadingBar(x, y, width, height, progress, toolkit);
        return;
    }
    // The rectangle stays filled with colour 0 when the area is not in. The zoom test keeps
    // viewTiles and the visible size below from dividing by zero; written as a negation, it also
    // turns away a NaN.
    if (!ensureLoaded() || !(m_zoom > 0.0f)) return;
    // Comes before the elements are drawn, so that they get this frame's phase, and an empty set
    // once the last period has ended.
    advanceFlash();

    const ViewTiles tiles = viewTiles(width, height, 0);
    m_areaData->draw(tiles.left, tiles.bottom, tiles.right, tiles.top, x, x + width, y + height,
                     toolkit);
    if (!m_elementsDisabled) {
        // The cycle is stored only when a refresh is due, so the interval is counted from the last
        // refresh and not from the last draw. While elements are disabled the stored cycle stands
        // still.
        const bool refresh = cycle - m_elementRefreshCycle > ElementRefreshCycles;
        if (refresh) m_elementRefreshCycle = cycle;
        m_areaData->drawElements(tiles.left, tiles.bottom, tiles.right, tiles.top, x, x + width,
                                 y + height, m_hiddenElements, m_flashing, m_flashPhase,
                                 m_flashPeriod, refresh, toolkit);
    }
    if (m_host.rightsLevel() >= StaffRightsLevel && m_showCoordinate && !m_hoveredCoord.isNone() &&
        m_textFont) {
        m_textFont->drawLeft("Coord: " + m_hoveredCoord.toString(","), toolkit.ClipLeft() + 10,
                             toolkit.ClipTop() + 20, CoordinateRgb, NoShadow, toolkit);
    }
    // updateView turns the pointer into a tile with these sizes and the corner below, so it works
    // on the last frame that was drawn in full. A width of 500 at zoom 3 gives 166.67, rounded up
    // to 167 tiles.
    m_visibleWidth = static_cast<std::int32_t>(std::ceil(static_cast<float>(width) / m_zoom));
    m_visibleHeight = static_cast<std::int32_t>(std::ceil(static_cast<float>(height) / m_zoom));
    m_lastLeft = x;
    m_lastTop = y;
}

// Each point of progress is 3 pixels of bar: 50 fills 150 of the 300. The text is left out when
// there is no font, but the bar is still drawn.
void WorldMap::drawLoadingBar(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, std::int32_t progress,
                              PixToolkit& toolkit) const {
    toolkit.FillRect(x, y, width, height, 0);
    const std::int32_t cx = x + width / 2;
    const std::int32_t cy = y + height / 2;
    toolkit.DrawRect(cx - LoadingFrameWidth / 2, cy - 38, LoadingFrameWidth, LoadingFrameHeight,
                     LoadingBarRgb);
    toolkit.FillRect(cx - 150, cy - 36, progress * 3, LoadingBarHeight, LoadingBarRgb);
    if (m_textFont)
        m_textFont->drawCentered("Loading...", cx, cy - 18, LoadingTextRgb, NoShadow, toolkit);
}

// Shows the flash phase as draw left it and does not advance it, so drawing both in one frame does
// not make the flashing faster.
void WorldMap::drawOverview(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            PixToolkit& toolkit) {
    if (!isLoaderReady() || !ensureLoaded()) return;
    m_areaData->drawOverview(x, y, width, height, m_flashing, m_flashPhase, m_flashPeriod, toolkit);
}

// A snapshot of values. The area is a plain pointer that owns nothing, and the hidden elements are
// given by their number, not by their ids.
WorldMap::DrawnState WorldMap::drawnState() const {
    DrawnState state;
    state.area = m_currentArea.get();
    state.centreX = m_centreX;
    state.centreY = m_centreY;
    state.zoom = m_zoom;
    state.targetZoom = m_targetZoom;
    state.hoveredCoord = m_hoveredCoord;
    state.showCoordinate = m_showCoordinate;
    state.elementsDisabled = m_elementsDisabled;
    state.hiddenElements = m_hiddenElements.size();
    return state;
}

// True when neither loading, flashing, zoom nor scroll still has a change to make. The exact float
// comparison works because updateZoom ends by assigning the target itself.
bool WorldMap::settled() const {
    const std::int32_t progress = m_loader ? m_loader->progress() : 0;
    return progress >= WorldMapLoader::Done && m_flashing.empty() && m_zoom == m_targetZoom &&
           !hasScrollTarget();
}

void WorldMap::ageCache() {
    SquareImageCache::instance().age();
}

}  // namespace mrth::tarnwick
