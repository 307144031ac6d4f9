/*
 * Connects components and their text fields to the client's event queue, redraw marks, key state
 * and keyboard focus. Pointer actions change the field first and then mark its component, so the
 * redraw shows the new caret or selection. Listener lists are queued as script events and do not
 * run inside the call.
 */
#include "tarnwick/morvith3/world/ClientTextInput.h"

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

void ClientComponentEvents::queueListener(const ComponentHandle& component,
                                          const ListenerList& list) {
    // A component without listeners costs no queue entry.
    if (list.empty()) return;
    ScriptEvent event;
    event.args = list;
    event.component = component;
    m_client.queueComponentEvent(std::move(event));
}

void ClientComponentEvents::invalidateComponent(const Component& component) {
    m_client.interfaceUpdates().markForRedraw(component);
}

bool ClientPointerEvents::isKeyHeld(std::int32_t code) const {
    return m_client.gestureHandler().isKeyHeld(code);
}

bool ClientPointerEvents::isTextFieldEnabled(const Component& component) const {
    // A component without a text field answers false, so callers need not test for one first.
    return component.textField && component.textField->focusable;
}

void ClientPointerEvents::pressTextField(const ComponentHandle& component, std::int32_t x,
                                         std::int32_t y, bool ctrl, bool shift) {
    if (!component || !component->textField) return;
    // The client's focus moves first, then the field is told that it has it, and the press is
    // handled by a field that is already focused.
    m_client.textInputFocus().setFocus(component);
    TextField& field = *component->textField;
    (void)field.setFocused(true);
    field.mousePress(x, y, ctrl, shift);
    m_client.interfaceUpdates().markForRedraw(*component);
}

void ClientPointerEvents::dragTextField(const ComponentHandle& component, std::int32_t x,
                                        std::int32_t y) {
    if (!component || !component->textField) return;
    // A drag leaves the focus alone; pressTextField has set it.
    component->textField->mouseDrag(x, y);
    m_client.interfaceUpdates().markForRedraw(*component);
}

std::shared_ptr<const Font> ClientTextFieldFonts::font(std::int32_t id) const {
    // The same cache as every other component's font.
    bool ready = false;
    // The ready flag is required by the call but not passed on; the caller has the returned
    // pointer to go by.
    return componentFont(id, ready);
}

}  // namespace mrth::tarnwick
