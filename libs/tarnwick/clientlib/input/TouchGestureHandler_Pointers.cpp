// The pointer events of the gesture handler: presses, releases, drags and
// moves, the slop square, the classification of a press and the trail.

#include <cmath>
#include <cstdlib>

#include "tarnwick/clientlib/input/TouchGestureHandler.h"

namespace mrth::tarnwick::input {

// Turns presses, releases, drags and moves into changes of the gesture state, after mapping each
// position to the canvas. A press stores the start point, and later moves are measured against the
// slop square around it; leaving that square lets a pending press become a drag, a scroll or an
// ended gesture. Two pointers use the distance between them instead. Results reach the game
// through the client's gesture fields. Each event handler returns true, even for a pointer it
// ignores.
bool TouchGestureHandler::insideSlop(std::int32_t x, std::int32_t y) const {
    return std::llabs(std::int64_t{x} - m_startX[0]) <= m_slop &&
           std::llabs(std::int64_t{y} - m_startY[0]) <= m_slop;
}

double TouchGestureHandler::pointerDistance() const {
    const double dx = static_cast<double>(m_currentX[0]) - m_currentX[1];
    const double dy = static_cast<double>(m_currentY[0]) - m_currentY[1];
    return std::sqrt(dx * dx + dy * dy);
}

// A touch on something both draggable and scrollable is decided by time: pressed at 1000 ms, it
// scrolls (9) if it leaves the square at 1100 and drags (7) from 1150 on. A mouse drags at once
// and cannot reach 9.
void TouchGestureHandler::classify(std::uint64_t timeMs, bool pan) {
    const bool mouseLike = isMouseLike();
    if (m_dragSource &&
        (mouseLike || !m_scrollTarget || timeMs >= m_firstDownMs + DragSourceDelayMs)) {
        setState(7);
    } else if (m_scrollTarget && !mouseLike) {
        setState(9);
    } else {
        setState(pan ? 12 : 17);
    }
}

void TouchGestureHandler::addTrailSample(std::int32_t x, std::int32_t y, std::uint64_t timeMs) {
    // Times are stored one element after their sample, so the element at the count belongs to the
    // newest sample. Times 120 and 149 share bucket 2 and leave one sample; 150 opens bucket 3.
    if (m_trailCount > 0 && m_trailTime[m_trailCount] / TrailBucketMs == timeMs / TrailBucketMs) {
        // One sample per 50 ms: the newest of the bucket.
        m_trailX[m_trailCount - 1] = x;
        m_trailY[m_trailCount - 1] = y;
        m_trailTime[m_trailCount] = timeMs;
        return;
    }
    // A full trail keeps its oldest samples and drops new ones, though the newest bucket can still
    // be overwritten above.
    if (m_trailCount >= TrailSamples) return;
    m_trailX[m_trailCount] = x;
    m_trailY[m_trailCount] = y;
    m_trailTime[m_trailCount + 1] = timeMs;
    ++m_trailCount;
}

bool TouchGestureHandler::pointerPressed(std::int32_t pointer, std::int32_t buttons, std::int32_t x,
                                         std::int32_t y, std::uint64_t timeMs) {
    // Pointers are counted without gaps: with one counted, a press of pointer 2 is dropped.
    if (pointer < 0 || pointer >= MaxPointers || pointer > m_pointerCount) return true;
    toCanvas(x, y);
    if (pointer == 0) m_firstDownMs = timeMs;
    // A repeated press of a counted pointer keeps its first start point, and so the centre of the
    // slop square.
    if (pointer == m_pointerCount) {
        ++m_pointerCount;
        m_startX[pointer] = x;
        m_startY[pointer] = y;
    }
    m_pointersDown = std::min(m_pointersDown + 1, m_pointerCount);
    m_currentX[pointer] = x;
    m_currentY[pointer] = y;
    // Must come before isMouseLike(), which takes a held button as a sign of a mouse.
    if (buttons > 0) m_buttonMask |= buttons;

    GestureClientFields& fields = m_client.gestureFields();
    const bool mouseLike = isMouseLike();
    if (m_pointerCount == 1 || mouseLike) {
        fields.pressX = x;
        fields.pressY = y;
        if (buttons == 1 || pointer == 0) m_pressHandled = true;
        if (m_state == 0 || m_state == 12 || m_state == 17) {
            if (buttons == 4 && fields.dragWithMask4) {
                setState(12);
            } else {
                m_hoverX = x;
                m_hoverY = y;
                if (buttons == 2) {
                    fields.menuOpenRequested = true;
                    setState(4);
                } else {
                    setState(1);
                }
                m_press.x = x;
                m_press.y = y;
                m_press.timeMs = timeMs;
                m_press.rightButton = buttons == 2;
            }
        } else if (m_state == 5) {
            // A mouse leaves state 5 here rather than on release: its next press of button 1
            // completes the click.
            if (buttons == 1) {
                setState(2);
            } else if (buttons == 4 && fields.dragWithMask4) {
                setState(12);
            }
        }
        return true;
    }
    if (m_pointerCount != 2) return true;
    // Tested first, so that a spread component takes the branch for 14 below and not the general
    // spread.
    if (m_client.hoveredContentType() == GestureClient::SpreadComponentType) setState(14);
    if (m_state == 0 || m_state == 1 || m_state == 12) {
        setState(13);
        m_spreadStart = pointerDistance();
        // Starts level with the real distance, so the first drag reports only what changed since
        // this press.
        m_spreadRunning = m_spreadStart;
        m_spreadStartAngle = std::atan2(static_cast<double>(m_currentX[0]) - m_currentX[1],
                                        static_cast<double>(m_currentY[0]) - m_currentY[1]);
        // In log2, equal differences are equal zoom ratios: a reference of 256 gives 8, and 512
        // gives 9.
        m_spreadStartLogZoom = std::log2(static_cast<double>(fields.zoomReference));
        m_spreadStartSecondZoom = fields.secondZoomReference;
    } else if (m_state == 14) {
        setState(15);
        m_componentSpreadStart = pointerDistance();
        m_componentSpreadRunning = m_componentSpreadStart;
    }
    return true;
}

bool TouchGestureHandler::pointerReleased(std::int32_t pointer, std::int32_t buttons,
                                          std::int32_t x, std::int32_t y, std::uint64_t) {
    if (pointer < 0 || pointer >= MaxPointers || m_pointersDown == 0) return true;
    toCanvas(x, y);
    --m_pointersDown;
    if (pointer == 0) {
        GestureClientFields& fields = m_client.gestureFields();
        fields.releaseX = x;
        fields.releaseY = y;
    }
    if (m_pointersDown == 0) {
        switch (m_state) {
            case 4:
                setState(5);
                break;
            case 5:
                // For a touch, lifting the finger completes the tap; a mouse stays in 5 until its
                // next press.
                if (!isMouseLike()) {
                    m_currentX[pointer] = x;
                    m_currentY[pointer] = y;
                    setState(2);
                }
                break;
            case 1:
            case 6:
                setState(2);
                break;
            case 7:
                setState(8);
                break;
            case 9:
                setState(10);
                break;
            case 11:
            case 12:
            case 13:
            case 14:
            case 15:
                setState(17);
                break;
            case 17:
                goIdle();
                break;
            default:
                break;
        }
    } else if (m_pointersDown == 1) {
        if (m_state == 13) {
            // The pointer left down anchors the drag.
            m_activePointer = pointer != 0 ? 0 : 1;
            setState(12);
        } else if (m_state == 15) {
            m_lastMouseX = -1;
            m_lastMouseY = -1;
            setState(17);
        }
    }
    // Cleared only after the switch, because state 5 asks isMouseLike(), which reads this mask.
    // Releasing 1 from a mask of 5 leaves 4.
    if (buttons > 0) m_buttonMask &= ~buttons;
    return true;
}

bool TouchGestureHandler::pointerDragged(std::int32_t pointer, std::int32_t x, std::int32_t y,
                                         std::uint64_t timeMs) {
    if (pointer < 0 || pointer >= MaxPointers) return true;
    toCanvas(x, y);
    if (m_pointerCount == 1) {
        // Pushed before the current position is overwritten below; afterwards the difference would
        // be zero.
        m_horizontalMoves.push(std::int64_t{x} - m_currentX[0]);
        m_verticalMoves.push(std::int64_t{y} - m_currentY[0]);
    }
    const std::int32_t previousY = m_currentY[pointer];
    m_currentX[pointer] = x;
    m_currentY[pointer] = y;

    GestureClientFields& fields = m_client.gestureFields();
    if (m_pointersDown == 2) {
        // Every 5 pixels of spread is one step of the amount.
        if (m_state == 13) {
            // The cast drops the fraction, and the running distance advances by whole steps only,
            // so the remainder carries over. From 100 to 112 is 2 steps and a running distance of
            // 110; 116 then gives 1 more. Closing from 100 to 93 gives -1, which raises the
            // amount.
            const auto steps =
                static_cast<std::int32_t>((pointerDistance() - m_spreadRunning) * 0.2);
            m_spreadRunning += 5.0 * steps;
            fields.spreadAmount -= steps;
        } else if (m_state == 15) {
            const auto steps =
                static_cast<std::int32_t>((pointerDistance() - m_componentSpreadRunning) * 0.2);
            m_componentSpreadRunning += 5.0 * steps;
            fields.componentSpreadAmount -= steps;
        }
    }

    // Other pointers count only towards the spread; trail, hover and slop follow pointer 0.
    if (pointer != 0) return true;
    addTrailSample(x, y, timeMs);
    if (m_state == 12 && isMouseLike()) {
        m_hoverX = x;
        m_hoverY = y;
    }
    if (m_pointerCount == 1 && timeMs >= m_firstDownMs && !insideSlop(x, y)) {
        m_moved = true;
        switch (m_state) {
            case 1:
                if (!m_pressHandled) classify(timeMs, m_continueAsPan);
                break;
            case 4:
                setState(5);
                break;
            case 6:
                setState(17);
                break;
            case 11:
                // Measured from the previous event, not from the press: 200 to 190 gives -10. Each
                // drag replaces the amount.
                fields.scrollAmount = static_cast<std::int32_t>(std::int64_t{y} - previousY);
                break;
            default:
                break;
        }
    }
    return true;
}

bool TouchGestureHandler::mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t timeMs) {
    toCanvas(x, y);
    m_lastMouseX = x;
    m_lastMouseY = y;
    m_currentX[0] = x;
    m_currentY[0] = y;
    addTrailSample(x, y, timeMs);
    if (m_state == 0 || m_state == 12) {
        m_hoverX = x;
        m_hoverY = y;
    } else if (m_state == 1) {
        // Needs button 1 held. Without a drag source the press then ends in 17, since no pan is
        // asked for.
        if ((m_buttonMask & 1) != 0 && !m_pressHandled && !insideSlop(x, y)) {
            classify(timeMs, false);
        }
    } else if (m_state == 4) {
        // Unlike a drag, a mouse move ends the pending long press without a slop check.
        setState(5);
    }
    return true;
}

}  // namespace mrth::tarnwick::input
