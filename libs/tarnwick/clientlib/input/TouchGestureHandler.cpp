/*
 * Keeps key and pointer state for the logic thread and moves a numbered gesture state along. Key
 * events fill the typed queue, the key flags and the press and release lists, which beginTick
 * empties, while held keys and the gesture carry over from tick to tick. setState applies the side
 * effects of entering a state, and goIdle returns to state 0 once no pointer is down. Events must
 * therefore arrive after beginTick, or it wipes them before they are read.
 */
#include "tarnwick/clientlib/input/TouchGestureHandler.h"

#include <algorithm>

#include "tarnwick/morvith3/pix/CanvasViewport.h"

namespace mrth::tarnwick::input {
namespace {

constexpr std::int32_t CopyKeyCode = 66;     // C
constexpr std::int32_t ControlKeyCode = 82;  // either Control key
constexpr std::int32_t CopyAccountLevel = 2;

}  // namespace

// -1 marks a coordinate as unset throughout this class.
TouchGestureHandler::TouchGestureHandler(GestureClient& client) : m_client(client) {
    std::fill(std::begin(m_startX), std::end(m_startX), -1);
    std::fill(std::begin(m_startY), std::end(m_startY), -1);
    std::fill(std::begin(m_currentX), std::end(m_currentX), -1);
    std::fill(std::begin(m_currentY), std::end(m_currentY), -1);
}

void TouchGestureHandler::MoveRing::push(std::int64_t value) {
    if (count == RingEntries) {
        // When the ring is full, next points at the oldest entry; taking it out first keeps sum
        // equal to the total of the held entries.
        sum -= entries[next];
    } else {
        ++count;
    }
    entries[next] = value;
    sum += value;
    next = (next + 1) % RingEntries;
}

std::int32_t TouchGestureHandler::MoveRing::takeAverage() {
    // Integer division truncates: moves 10, 5 and 6 give 7, while 3, 4 and 6 give 4, which the
    // jitter limit turns into 0. Reading also empties the ring.
    const std::int64_t average = count > 0 ? sum / count : 0;
    *this = MoveRing{};
    // Small moves are jitter of a pointer held still.
    return average < -4 || average > 4 ? static_cast<std::int32_t>(average) : 0;
}

void TouchGestureHandler::toCanvas(std::int32_t& x, std::int32_t& y) const {
    m_client.canvasViewport().WindowToCanvas(x, y, x, y);
}

void TouchGestureHandler::appendTyped(std::int32_t key, std::uint16_t character) {
    // Past the queue's room the entry is dropped.
    if (m_typedCount >= TypedEntries) return;
    m_typed[m_typedCount++] = TypedEntry{key, character};
}

bool TouchGestureHandler::keyPressed(std::int32_t code, std::uint64_t timeMs) {
    // Runs before the range check, so a code outside the key tables still enters the typed queue.
    keyRepeated(code, timeMs);
    if (code < 0 || code >= GameKeyCodes) return true;
    // Auto-repeats replayed as presses stop here, so a held key is listed as pressed once.
    if (m_keyHeld[code] == 0) {
        m_keyHeld[code] = 1;
        m_keyPressed[code] = 1;
        m_keyReleased[code] = 0;
        m_pressedList.push_back(code);
    }
    // Every press of C, auto-repeats too, copies again.
    if (code == CopyKeyCode && m_keyHeld[ControlKeyCode] != 0 &&
        m_client.gestureFields().accountLevel >= CopyAccountLevel) {
        m_client.copyToClipboard();
    }
    return true;
}

bool TouchGestureHandler::keyRepeated(std::int32_t code, std::uint64_t) {
    appendTyped(code, 0);
    return true;
}

bool TouchGestureHandler::keyReleased(std::int32_t code, std::uint64_t) {
    if (code < 0 || code >= GameKeyCodes) return true;
    m_keyHeld[code] = 0;
    // A key pressed and released in one tick keeps only its released flag, though m_pressedList
    // still names it.
    m_keyPressed[code] = 0;
    m_keyReleased[code] = 1;
    m_releasedList.push_back(code);
    return true;
}

bool TouchGestureHandler::keyTyped(std::uint16_t character, std::uint64_t) {
    // Key -1 marks a character entry; key entries carry character 0 instead.
    appendTyped(-1, character);
    return true;
}

bool TouchGestureHandler::pointerLost(std::int32_t, std::int32_t, std::uint64_t) {
    reset();
    m_focusLost = true;
    return true;
}

void TouchGestureHandler::reset() {
    // Must come first: it zeroes m_pointersDown, without which goIdle would return early.
    resetPointers();
    goIdle();
}

bool TouchGestureHandler::globalMouseButton(std::int32_t, std::int32_t, std::int32_t message,
                                            std::int32_t data) {
    // A later message in the same tick overwrites this one. beginTick resets message but not data,
    // so data counts only while message is not -1.
    m_press.message = message;
    m_press.data = data;
    return true;
}

void TouchGestureHandler::init() {
    m_pressScale = 100;
    // In integers, 100 * 25 / 200 gives 12.
    m_slop = m_pressScale * 25 / 200;
    goIdle();
    m_touchMode = m_client.gestureFields().touchMode;
    m_mouse = !m_touchMode;
}

void TouchGestureHandler::clearHeldKeys() {
    // A key still physically down counts as newly pressed at its next auto-repeat.
    std::fill(std::begin(m_keyHeld), std::end(m_keyHeld), 0);
    m_pressedList.clear();
}

void TouchGestureHandler::beginTick() {
    m_typedCount = 0;
    m_pressedList.clear();
    m_releasedList.clear();
    m_pressHandled = false;
    m_focusLost = false;
    m_press.x = -1;
    m_press.y = -1;
    m_press.message = -1;
    std::fill(std::begin(m_keyPressed), std::end(m_keyPressed), 0);
    std::fill(std::begin(m_keyReleased), std::end(m_keyReleased), 0);
    // States 8 and 10 last until the next tick; 17 then falls to 0 if no pointer is down.
    if (m_state == 8 || m_state == 10) setState(17);
}

void TouchGestureHandler::setState(std::int32_t code) {
    m_previousState = m_state;
    m_state = code;
    if (code == 4) {
        // State 4 needs a touch that is still down; otherwise 5 is entered.
        if (isMouseLike() || m_pointersDown == 0) m_state = 5;
    } else if (code == 12) {
        GestureClientFields& fields = m_client.gestureFields();
        fields.dragAnchorX = m_currentX[m_activePointer];
        fields.dragAnchorY = m_currentY[m_activePointer];
    } else if (code == 17) {
        // The last mouse position is copied before goIdle, which sets it back to -1.
        if (m_lastMouseX != -1 || m_lastMouseY != -1) {
            m_hoverX = m_lastMouseX;
            m_hoverY = m_lastMouseY;
            m_currentX[0] = m_lastMouseX;
            m_currentY[0] = m_lastMouseY;
        } else {
            m_hoverX = -1;
            m_hoverY = -1;
        }
        m_suppressLongPress = false;
        goIdle();
    }
}

void TouchGestureHandler::goIdle() {
    if (m_pointersDown != 0) return;
    // After setState(17) this records 17, not the state before it.
    m_previousState = m_state;
    m_state = 0;
    m_continueAsPan = false;
    m_scrollTarget = false;
    m_dragSource = false;
    m_moved = false;
    m_pointerCount = 0;
    resetPointers();
    m_activePointer = 0;
}

void TouchGestureHandler::resetPointers() {
    m_lastMouseX = -1;
    m_lastMouseY = -1;
    m_pointerCount = 0;
    m_pointersDown = 0;
    m_buttonMask = 0;
    std::fill(std::begin(m_startX), std::end(m_startX), -1);
    std::fill(std::begin(m_startY), std::end(m_startY), -1);
    // A mouse stays where it is.
    if (!m_mouse) {
        std::fill(std::begin(m_currentX), std::end(m_currentX), -1);
        std::fill(std::begin(m_currentY), std::end(m_currentY), -1);
    }
}

void TouchGestureHandler::clearGestureFlags() {
    m_continueAsPan = false;
    m_scrollTarget = false;
    m_dragSource = false;
    m_moved = false;
}

void TouchGestureHandler::updateLongPress() {
    if (m_state != 1) return;
    m_hoverX = -1;
    m_hoverY = -1;
    // A mouse needs no hold time: it is classified at once, and only states 7 and 9 mark it as
    // moved.
    if (isMouseLike() && !m_moved) {
        classify(0, m_continueAsPan);
        if (m_state == 7 || m_state == 9) {
            m_moved = true;
            return;
        }
    }
    if (m_moved) {
        classify(0, m_continueAsPan);
        return;
    }
    if (!isMouseLike() && m_pointersDown > 0) {
        if (m_longPressEnabled && m_pointersDown == 1) {
            const std::uint64_t now = InputTimeMs();
            const std::int32_t longPressMs = m_client.longPressTimeMs();
            // A negative time would become a huge unsigned wait, so it counts as 0.
            const std::uint64_t wait =
                longPressMs > 0 ? static_cast<std::uint64_t>(longPressMs) : 0;
            // The first test keeps the unsigned subtraction from wrapping. Down at 5000 with a
            // wait of 500, the press turns long at 5500, not at 5499.
            if (now >= m_firstDownMs && now - m_firstDownMs >= wait) {
                setState(m_suppressLongPress ? 17 : 4);
            }
        }
        return;
    }
    // Left for an unmoved mouse press, or a touch whose pointers are all up.
    setState(2);
}

void TouchGestureHandler::hoverAtPointer() {
    m_hoverX = m_currentX[0];
    m_hoverY = m_currentY[0];
}

void TouchGestureHandler::dropTrailBefore(int index) {
    if (index <= 0) return;
    if (index >= m_trailCount) {
        m_trailCount = 0;
        return;
    }
    const int kept = m_trailCount - index;
    std::copy_n(m_trailX + index, kept, m_trailX);
    std::copy_n(m_trailY + index, kept, m_trailY);
    // Times sit one slot higher than their points. With 5 points and index 2, points 2 to 4 move
    // to 0 to 2 and times 3 to 5 to 1 to 3; time slot 0 stays.
    std::copy_n(m_trailTime + index + 1, kept, m_trailTime + 1);
    m_trailCount = kept;
}

void TouchGestureHandler::clearTrail() {
    m_trailCount = 0;
    m_press.x = -1;
    m_press.y = -1;
    m_press.message = -1;
}

std::int32_t TouchGestureHandler::takeAverageMoveX() {
    // Empties the ring, so a second call gives 0 until new moves are pushed.
    return m_horizontalMoves.takeAverage();
}

std::int32_t TouchGestureHandler::takeAverageMoveY() {
    return m_verticalMoves.takeAverage();
}

}  // namespace mrth::tarnwick::input
