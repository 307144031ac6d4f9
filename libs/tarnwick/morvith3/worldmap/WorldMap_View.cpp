// The world map's view: the centre in view tiles, the zoom with its
// animation and the animated scroll.
#include <algorithm>
#include <cstdlib>

#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"
#include "tarnwick/morvith3/worldmap/WorldMapLoader.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

// The start of an animation and its elapsed time must come from this one clock. It is monotonic,
// so a change of the system time does not disturb a running zoom.
std::int64_t viewNowMs() {
    return static_cast<std::int64_t>(GetMonotonicTimeMs());
}

}  // namespace

// The factor is the number of pixels per tile, a twenty-fifth of the percentage, with 37 standing
// for 37.5. Any value not listed gives 8, the factor for 200.
float zoomPercentToFactor(std::int32_t percent) {
    switch (percent) {
        case 25:
            return 1.0f;
        case 37:
            return 1.5f;
        case 50:
            return 2.0f;
        case 75:
            return 3.0f;
        case 100:
            return 4.0f;
        default:
            return 8.0f;
    }
}

std::optional<DisplayPoint> WorldMap::toDisplay(std::int32_t plane, std::int32_t x,
                                                std::int32_t y) const {
    if (!m_currentArea) return std::nullopt;
    return m_currentArea->toDisplayCoord(plane, x, y);
}

// A tile outside the area falls back to the area's origin. If that has no display tile either, the
// view stays as it was, zoom included.
void WorldMap::centreOn(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (!m_currentArea) return;
    const WorldmapAreaMetadata& area = *m_currentArea;
    std::optional<DisplayPoint> point = area.toDisplayCoord(plane, x, y);
    if (!point) {
        const Coord& origin = area.origin();
        point = area.toDisplayCoord(origin.plane, origin.x, origin.y);
    }
    if (!point) return;
    // The centre is kept relative to the area's minimum corner. Display x 3200 with minimum square
    // 48 gives 3200 - 48 * 64, or 128.
    m_centreX = point->x - area.minSquareX() * SquareTiles;
    m_centreY = point->y - area.minSquareY() * SquareTiles;
    m_centreTimeMs = viewNowMs();
    m_scrollTargetX = m_scrollTargetY = -1;
    m_dragAnchorX = m_dragAnchorY = -1;
    // Both are set together, so the new zoom is there at once and updateZoom has nothing to
    // animate.
    m_zoom = m_targetZoom = zoomPercentToFactor(area.defaultZoom());
    // The script iteration is dropped together with the element table, so it must begin again with
    // firstElement.
    m_elementList.clear();
    m_elementIterator = 0;
    if (m_areaData) m_areaData->clearElementTable();
}

// Only sets the target; updateScroll moves the centre towards it, a step each frame. A tile
// outside the area is ignored and a scroll already running goes on.
void WorldMap::setCentre(std::int32_t displayX, std::int32_t displayY) {
    if (!m_currentArea || !m_currentArea->containsDisplayCoord(displayX, displayY)) return;
    m_scrollTargetX = displayX - m_currentArea->minSquareX() * SquareTiles;
    m_scrollTargetY = displayY - m_currentArea->minSquareY() * SquareTiles;
}

// Moves at once and ends any scroll or drag, which would otherwise pull the centre away again.
// Unlike setCentre it does not test whether the tile lies in the area.
void WorldMap::jumpTo(std::int32_t displayX, std::int32_t displayY) {
    if (!m_currentArea) return;
    m_centreX = displayX - m_currentArea->minSquareX() * SquareTiles;
    m_centreY = displayY - m_currentArea->minSquareY() * SquareTiles;
    m_centreTimeMs = viewNowMs();
    m_scrollTargetX = m_scrollTargetY = -1;
    m_dragAnchorX = m_dragAnchorY = -1;
}

// A world tile that no sub-area holds has no display tile, and the view then stays as it is.
void WorldMap::setCentreByCoord(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (const std::optional<DisplayPoint> point = toDisplay(plane, x, y))
        setCentre(point->x, point->y);
}

void WorldMap::jumpToCoord(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (const std::optional<DisplayPoint> point = toDisplay(plane, x, y))
        jumpTo(point->x, point->y);
}

std::int32_t WorldMap::getCentreX() const {
    return m_currentArea ? m_currentArea->minSquareX() * SquareTiles + m_centreX : -1;
}

std::int32_t WorldMap::getCentreY() const {
    return m_currentArea ? m_currentArea->minSquareY() * SquareTiles + m_centreY : -1;
}

Coord WorldMap::getCentreCoord() const {
    if (!m_currentArea) return NoCoord;
    return m_currentArea->fromDisplayCoord(getCentreX(), getCentreY());
}

void WorldMap::setTargetZoom(std::int32_t percent) {
    const float target = zoomPercentToFactor(percent);
    // Asking again for the current target must not restart the animation. A new target starts from
    // the zoom reached so far, so a change halfway does not jump.
    if (target == m_targetZoom) return;
    m_targetZoom = target;
    m_zoomStartTimeMs = viewNowMs();
    m_zoomStart = m_zoom;
}

// Reads the target, not the animated zoom, so scripts see the new level at once. The exact
// comparisons hold because setTargetZoom and centreOn take the target from zoomPercentToFactor.
std::int32_t WorldMap::getZoomPercent() const {
    if (m_targetZoom == 1.0f) return 25;
    if (m_targetZoom == 1.5f) return 37;
    if (m_targetZoom == 2.0f) return 50;
    if (m_targetZoom == 3.0f) return 75;
    if (m_targetZoom == 4.0f) return 100;
    return 200;
}

// Also drives the loader by one update before reading its progress, which is why it is not const.
std::int32_t WorldMap::getLoadingProgress() {
    if (m_loader == nullptr) return 0;
    m_loader->update();
    return m_loader->progress();
}

bool WorldMap::isLoaderReady() const {
    return m_loader != nullptr && m_loader->ready();
}

// Moves in a straight line over ZoomMs: from 2 to 4, half the time gives 3. Past the end the
// target is assigned exactly, so that comparisons with it come out equal.
void WorldMap::updateZoom() {
    if (m_host.instantZoom()) {
        m_zoom = m_targetZoom;
        return;
    }
    if (m_zoom == m_targetZoom) return;
    const std::int64_t elapsed = viewNowMs() - m_zoomStartTimeMs;
    if (elapsed > ZoomMs) {
        m_zoom = m_targetZoom;
        return;
    }
    m_zoom = m_zoomStart + (m_targetZoom - m_zoomStart) * static_cast<float>(elapsed) /
                               static_cast<float>(ZoomMs);
}

void WorldMap::updateScroll() {
    if (!hasScrollTarget()) return;
    // d / min(|d|, divisor): one tile a frame when near, an eighth when far.
    const auto step = [this](std::int32_t distance) {
        // Without this the divisor below would be 0.
        if (distance == 0) return 0;
        // With a divisor of 8, a distance of 40 gives 5, -40 gives -5 and 5 gives 1. The result is
        // never 0, so the scroll cannot stall short of its target; a divisor of 1 covers the whole
        // distance in one frame.
        return distance / std::min(std::abs(distance), std::max(m_scrollDivisor, 1));
    };
    const std::int32_t stepX = step(m_scrollTargetX - m_centreX);
    const std::int32_t stepY = step(m_scrollTargetY - m_centreY);
    if (stepX != 0 || stepY != 0) {
        m_centreX += stepX;
        m_centreY += stepY;
        // A drag anchor taken before the move would throw the centre back.
        m_dragAnchorX = m_dragAnchorY = -1;
    }
    // The axes move independently and one may arrive first, so the target is cleared only when
    // both have.
    if (m_centreX == m_scrollTargetX && m_centreY == m_scrollTargetY)
        m_scrollTargetX = m_scrollTargetY = -1;
}

}  // namespace mrth::tarnwick
