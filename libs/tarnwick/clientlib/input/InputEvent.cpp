/*
 * Replays a recorded event by calling the one listener operation that matches its kind. The
 * listener's answer goes straight back to the caller, so a queue can tell whether the event was
 * consumed.
 */
#include "tarnwick/clientlib/input/InputEvent.h"

#include "core/Report.h"

namespace mrth::tarnwick::input {

bool InputEvent::dispatch(InputListener& listener) const {
    switch (kind()) {
        case InputKind::MouseMoved:
            return listener.mouseMoved(m_x, m_y, m_time);
        case InputKind::PointerLost:
            return listener.pointerLost(m_x, m_y, m_time);
        case InputKind::Auxiliary:
            return listener.auxiliaryEvent(m_a, m_time);
        case InputKind::PointerPressed:
            return listener.pointerPressed(m_a, m_b, m_x, m_y, m_time);
        case InputKind::PointerReleased:
            return listener.pointerReleased(m_a, m_b, m_x, m_y, m_time);
        case InputKind::PointerDragged:
            return listener.pointerDragged(m_a, m_x, m_y, m_time);
        case InputKind::KeyPressed:
            return listener.keyPressed(m_a, m_time);
        case InputKind::KeyReleased:
            return listener.keyReleased(m_a, m_time);
        case InputKind::KeyTyped:
            // keyTyped was widened to 32 bits for storage, so the cast restores the same UTF-16
            // unit.
            return listener.keyTyped(static_cast<std::uint16_t>(m_a), m_time);
        case InputKind::TextEntryMode:
            return listener.textEntryMode(m_a, m_time);
        case InputKind::GlobalMouseButton:
            // This operation takes no time, so m_time is left out.
            return listener.globalMouseButton(m_x, m_y, m_a, m_b);
        case InputKind::TextCommand:
            return listener.textCommand(static_cast<TextCommand>(m_a), m_time);
        default:
            break;
    }
    // Reached by a default-constructed event, whose type is -1, as well as by numbers outside the
    // enum.
    FatalError(__FILE__, __LINE__, "IllegalStateException: m_type %i", m_type);
}

}  // namespace mrth::tarnwick::input
