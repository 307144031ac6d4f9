/*
 * Routes key, character and text command events to the text field of the one component that has
 * the focus, and reports focus changes, edits and submits by queueing the field's listeners in the
 * event sink. Each event locks the weak reference first and falls through when the component or
 * its field is gone. For keys and characters the field's action tables decide separately whether
 * the event is acted on and whether it is consumed. Shift and Ctrl states are kept here between
 * events and choose the variant of each editing operation.
 */
#include "tarnwick/morvith3/interface/TextInputFocus.h"

#include "core/Cp1252.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentEventSink.h"
#include "tarnwick/morvith3/interface/TextField.h"

namespace mrth::tarnwick {

// The sink is captured by reference and must outlive the callbacks.
void installTextFieldCallbacks(const ComponentHandle& component, ComponentEventSink& sink) {
    if (!component || !component->textField) return;
    // The field stores these callbacks and is reached through the component, so a strong handle in
    // them could keep the component alive through its own field.
    const std::weak_ptr<Component> weak = component;
    TextField& field = *component->textField;
    field.textChangedCallback = [weak, &sink] {
        if (ComponentHandle held = weak.lock(); held && held->textField)
            sink.queueListener(held, held->textField->onTextChange);
    };
    field.selectionChangedCallback = [weak, &sink] {
        if (ComponentHandle held = weak.lock(); held && held->textField)
            sink.queueListener(held, held->textField->onSelectionChange);
    };
}

// The handle returned is a strong one, so the component stays alive while the caller works on its
// field.
ComponentHandle TextInputFocus::focusedWithField(bool laidOutOnly) const {
    ComponentHandle component = m_focused.lock();
    if (!component || !component->textField) return {};
    if (laidOutOnly && !component->textField->laidOut) return {};
    return component;
}

// The old focus is cleared first, even when it is the same component, which then gets its focus
// listener queued twice. Null just clears. A component without a text field can hold the focus,
// but its events fall through.
void TextInputFocus::setFocus(const ComponentHandle& component) {
    clearFocus();
    if (!component) return;
    m_focused = component;
    if (component->textField) {
        (void)component->textField->setFocused(true);
        m_sink.queueListener(component, component->textField->onFocusChange);
    }
}

void TextInputFocus::clearFocus() {
    const ComponentHandle component = m_focused.lock();
    // Dropped before the listener is queued, so focusedComponent is already empty by then.
    m_focused.reset();
    if (component && component->textField) {
        (void)component->textField->setFocused(false);
        m_sink.queueListener(component, component->textField->onFocusChange);
    }
}

bool TextInputFocus::onKeyPressed(std::int32_t key) {
    // The code indexes keyActions below, so it has to be in range first.
    if (key < 0 || static_cast<std::size_t>(key) >= TextField::KeyActionCount) return false;
    // A field that is not laid out is accepted here so that Shift and Ctrl are still tracked;
    // handleKey asks for a laid-out one.
    const ComponentHandle component = focusedWithField(false);
    if (!component) return false;
    const std::uint32_t action = component->textField->keyActions[key];
    if ((action & TextField::ActionHandle) != 0) {
        if (key == KeyCtrl) {
            m_ctrlHeld = true;
        } else if (key == KeyShift) {
            m_shiftHeld = true;
        } else if (handleKey(key)) {
            // Esc and submit clear the focus inside handleKey; the handle held here still reaches
            // the component to repaint it.
            m_sink.invalidateComponent(*component);
        }
    }
    return (action & TextField::ActionConsume) != 0;
}

// Returns true for each key it knows, even if nothing changed, such as A without Ctrl.
bool TextInputFocus::handleKey(std::int32_t key) {
    const ComponentHandle component = focusedWithField(true);
    if (!component) return false;
    TextField& field = *component->textField;
    const bool extend = m_shiftHeld;
    const bool ctrl = m_ctrlHeld;
    switch (key) {
        case KeyLeft:
            ctrl ? field.moveWordLeft(extend) : field.moveLeft(extend);
            break;
        case KeyRight:
            ctrl ? field.moveWordRight(extend) : field.moveRight(extend);
            break;
        case KeyUp:
            ctrl ? field.moveToLineStart(extend) : field.moveUp(extend);
            break;
        case KeyDown:
            ctrl ? field.moveToLineEnd(extend) : field.moveDown(extend);
            break;
        case KeyHome:
            ctrl ? field.moveToTextStart(extend) : field.moveToLineStart(extend);
            break;
        case KeyEnd:
            ctrl ? field.moveToTextEnd(extend) : field.moveToLineEnd(extend);
            break;
        case KeyPageUp:
            ctrl ? field.moveToViewTop(extend) : field.pageUp(extend);
            break;
        case KeyPageDown:
            ctrl ? field.moveToViewBottom(extend) : field.pageDown(extend);
            break;
        case KeyBackspace:
            ctrl ? field.deleteWordBackward() : field.deleteBackward();
            break;
        case KeyDelete:
            ctrl ? field.deleteWordForward() : field.deleteForward();
            break;
        case KeyA:
            if (ctrl) field.selectAll();
            break;
        case KeyX:
            if (ctrl) field.cut(m_clipboard);
            break;
        case KeyC:
            if (ctrl) field.copy(m_clipboard);
            break;
        case KeyV:
            if (ctrl) field.paste(m_clipboard);
            break;
        case KeyEnter:
            // In enter mode 0 Enter types a newline. In other modes it submits, unless Shift is
            // held and the field allows more than one line.
            if (field.enterMode == 0 || (m_shiftHeld && field.layout.m_maxLines > 1)) {
                (void)field.typeChar(TextLayout::Newline);
            } else {
                submit(component, field);
            }
            break;
        case KeyEsc:
            clearFocus();
            break;
        default:
            return false;
    }
    return true;
}

void TextInputFocus::submit(const ComponentHandle& component, TextField& field) {
    // Queued before the focus is cleared, so the submit listener goes in ahead of the focus change
    // listener.
    m_sink.queueListener(component, field.onSubmit);
    clearFocus();
}

// Clears the states without asking for a focus or the action tables, so a modifier released after
// the focus has gone does not stay held. Releases are not consumed.
bool TextInputFocus::onKeyReleased(std::int32_t key) {
    if (key == KeyCtrl) m_ctrlHeld = false;
    if (key == KeyShift) m_shiftHeld = false;
    return false;
}

bool TextInputFocus::onChar(std::uint16_t unit) {
    // Keeps the index into charActions within the units the tables cover.
    if (unit >= FirstUntypedUnit) return false;
    const ComponentHandle component = focusedWithField(true);
    if (!component) return false;
    TextField& field = *component->textField;
    const std::uint32_t action = field.charActions[unit];
    // typeChar also returns true for a refused character, so the component is repainted either
    // way.
    if ((action & TextField::ActionHandle) != 0 && field.typeChar(UnicodeToCp1252(unit)))
        m_sink.invalidateComponent(*component);
    return (action & TextField::ActionConsume) != 0;
}

// Commands go straight to the field, past its action tables and the modifier states; a known
// command counts as consumed.
bool TextInputFocus::onTextCommand(std::int32_t command) {
    const ComponentHandle component = focusedWithField(true);
    if (!component) return false;
    TextField& field = *component->textField;
    switch (command) {
        case 0:
            field.copy(m_clipboard);
            return true;
        case 1:
            field.cut(m_clipboard);
            return true;
        case 2:
            field.paste(m_clipboard);
            return true;
        case 3:
            field.selectWordAtCaret();
            return true;
        case 4:
            field.selectAll();
            return true;
        default:
            return false;
    }
}

}  // namespace mrth::tarnwick
