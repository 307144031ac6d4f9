/*
 * Turns key, pointer and scroll events into console actions and answers each with true when the
 * console took it. Presses and repeats share keyDown, which runs the shortcuts and sets the
 * modifier flags that keyReleased clears; text arrives separately through keyTyped. The pointer
 * methods share the last position in canvas pixels: a press or a move records it, a drag measures
 * from it, and a release ends the drag.
 */
#include "console/client/ConsoleInputListener.h"

#include "console/client/VethraClientConsole.h"
#include "core/Cp1252.h"

namespace mrth {

bool ConsoleInputListener::keyPressed(std::int32_t code, std::uint64_t) {
    return keyDown(code);
}

bool ConsoleInputListener::keyRepeated(std::int32_t code, std::uint64_t) {
    return keyDown(code);
}

// Modifiers come first, then the open and focus test, then the bindings. The letter keys bound
// here are taken even without Ctrl, as their characters come through keyTyped.
bool ConsoleInputListener::keyDown(std::int32_t code) {
    ConsoleInputLine& line = m_console.InputLine();
    // The modifiers are followed always and never taken from the game.
    switch (code) {
        case KeyShift:
            // A repeat of Shift comes here too, so BeginSelecting can run several times before one
            // EndSelecting.
            line.BeginSelecting();
            return false;
        case KeyCtrl:
            m_ctrlHeld = true;
            return false;
        case KeyAlt:
            m_altHeld = true;
            return false;
        default:
            break;
    }
    // Has to stay below the modifier switch: a Ctrl pressed while the console is closed or
    // unfocused must still count once it gets the focus.
    if (!m_console.IsOpen() || !m_console.IsFocused()) return false;
    switch (code) {
        case KeyEscape:
            m_console.SetFocus(false);
            return true;
        case KeyA:
            if (m_ctrlHeld) line.SelectAll();
            return true;
        case KeyX:
            if (m_ctrlHeld) {
                // The copy goes first, since the deletion removes the text it reads.
                line.CopySelection(m_console.Clipboard());
                (void)line.DeleteSelection();
            }
            return true;
        case KeyC:
            if (!m_ctrlHeld) return true;
            // With nothing typed there is nothing to select, so Ctrl+C copies the output instead.
            if (line.Text().empty()) {
                m_console.CopyOutputToClipboard();
            } else {
                line.CopySelection(m_console.Clipboard());
            }
            return true;
        case KeyV:
            if (m_ctrlHeld) m_console.PasteFromClipboard();
            return true;
        case KeyEnter:
            // Enter on an empty line is taken but queues nothing. Otherwise the line is queued
            // before Clear empties it.
            if (!line.Text().empty()) {
                m_console.QueueLine(line.Text());
                line.Clear();
            }
            return true;
        case KeyBackspace:
            m_ctrlHeld ? line.DeleteWordLeft() : line.Backspace();
            return true;
        case KeyLeft:
            m_ctrlHeld ? line.WordLeft() : line.MoveLeft();
            return true;
        case KeyRight:
            m_ctrlHeld ? line.WordRight() : line.MoveRight();
            return true;
        case KeyUp:
            m_console.History().Older(line);
            return true;
        case KeyDown:
            m_console.History().Newer(line);
            return true;
        case KeyDelete:
            m_ctrlHeld ? line.DeleteWordRight() : line.Delete();
            return true;
        case KeyHome:
            line.Home();
            return true;
        case KeyEnd:
            line.End();
            return true;
        case KeyPageUp:
            if (m_ctrlHeld) {
                // Scroll counts rows back from the newest output, so the total asks for the oldest
                // end, and Page Down below is a negative step.
                m_console.SetScroll(m_console.TotalRows());
            } else {
                m_console.ScrollBy(m_console.VisibleRows());
            }
            return true;
        case KeyPageDown:
            if (m_ctrlHeld) {
                m_console.ScrollToNewest();
            } else {
                // The cast comes before the minus, so the negation is done on a signed 64-bit
                // value.
                m_console.ScrollBy(-static_cast<std::int64_t>(m_console.VisibleRows()));
            }
            return true;
        default:
            return false;
    }
}

bool ConsoleInputListener::keyReleased(std::int32_t code, std::uint64_t) {
    switch (code) {
        case KeyShift:
            m_console.InputLine().EndSelecting();
            break;
        case KeyCtrl:
            m_ctrlHeld = false;
            break;
        case KeyAlt:
            m_altHeld = false;
            break;
        default:
            break;
    }
    // Releases pass on to the game, even for a key whose press the console took.
    return false;
}

bool ConsoleInputListener::keyTyped(std::uint16_t character, std::uint64_t) {
    // Tested before the open check, or the keys could not open a closed console. Returning here
    // also keeps the backquote out of the input line.
    if (character == Backquote && m_altHeld) {
        m_console.Toggle();
        return true;
    }
    if (!m_console.IsOpen() || !m_console.IsFocused()) return false;
    // Units outside the range are taken but insert nothing: 65 goes into the line, while 10 and
    // 200 are swallowed.
    if (character < FirstTypedUnit || character == DroppedUnit ||
        character >= FirstDroppedUnitAbove)
        return true;
    m_console.InputLine().InsertChar(static_cast<char>(UnicodeToCp1252(character)));
    return true;
}

bool ConsoleInputListener::pointerPressed(std::int32_t pointer, std::int32_t, std::int32_t x,
                                          std::int32_t y, std::uint64_t) {
    if (pointer != MousePointer || !m_console.IsOpen()) return false;
    std::int32_t canvasX = 0;
    std::int32_t canvasY = 0;
    m_console.PointerToCanvas(x, y, canvasX, canvasY);
    if (!m_console.Contains(canvasX, canvasY)) {
        // The click is the game's.
        m_console.SetFocus(false);
        return false;
    }
    // The press point becomes the origin that the first drag event is tested and measured against.
    m_lastX = canvasX;
    m_lastY = canvasY;
    m_console.SetFocus(true);
    return true;
}

bool ConsoleInputListener::pointerReleased(std::int32_t pointer, std::int32_t, std::int32_t,
                                           std::int32_t, std::uint64_t) {
    if (pointer != MousePointer) return false;
    // The next drag event will then run a new hit test.
    m_dragging = false;
    m_dragKind = static_cast<std::int32_t>(ConsoleDragKind::None);
    return false;
}

bool ConsoleInputListener::pointerDragged(std::int32_t pointer, std::int32_t x, std::int32_t y,
                                          std::uint64_t) {
    if (pointer != MousePointer) return false;
    // The first drag event is tested at the last recorded point, not the current one, so a grab
    // still counts when the pointer has already left a narrow edge.
    if (!m_dragging) {
        if (!m_console.IsOpen()) return false;
        // Where the drag began picks what it does.
        m_dragKind = static_cast<std::int32_t>(m_console.HitTest(m_lastX, m_lastY));
        // Set even when the hit was None, so a drag that began on nothing is not tested again as
        // it crosses the console.
        m_dragging = true;
    }
    const auto kind = static_cast<ConsoleDragKind>(m_dragKind);
    if (kind == ConsoleDragKind::None) return false;
    std::int32_t canvasX = 0;
    std::int32_t canvasY = 0;
    m_console.PointerToCanvas(x, y, canvasX, canvasY);
    // Drags are applied as steps between events: from (100, 50) to (104, 47) is 4 and -3. The
    // point must be stored afterwards, or the same distance would be applied again.
    m_console.ApplyDrag(kind, canvasX - m_lastX, canvasY - m_lastY);
    m_lastX = canvasX;
    m_lastY = canvasY;
    return true;
}

bool ConsoleInputListener::mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t) {
    // Keeps the point fresh between presses, without taking the event from the game.
    m_console.PointerToCanvas(x, y, m_lastX, m_lastY);
    return false;
}

bool ConsoleInputListener::pointerLost(std::int32_t, std::int32_t, std::uint64_t) {
    m_lastX = -1;
    m_lastY = -1;
    return false;
}

bool ConsoleInputListener::auxiliaryEvent(std::int32_t steps, std::uint64_t) {
    m_console.ScrollBy(steps);
    return true;
}

}  // namespace mrth
