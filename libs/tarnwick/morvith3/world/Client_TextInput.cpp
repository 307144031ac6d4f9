// Text fields on the client: the keyboard focus, its clipboard, the
// queue of component listener lists and the per-tick field step.
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

void Client::setTextClipboard(TextClipboard* clipboard) {
    m_clipboard.chosen = clipboard;
}

void Client::queueComponentEvent(ScriptEvent event) {
    m_componentEventQueue.push_back(std::move(event));
}

void Client::runComponentEvents() {
    runEventQueue(m_timerEventQueue);
    runEventQueue(m_releaseEventQueue);
    runEventQueue(m_componentEventQueue);
}

bool Client::updateTextField(Component& component) {
    return component.updateTextField(m_textFieldFonts);
}

bool Client::isChildInPlace(const ComponentHandle& component) {
    if (!component || component->childIndex < 0) return true;
    const ComponentHandle parent = getComponentParent(component);
    return parent && component->childIndex < static_cast<std::int32_t>(parent->children.size()) &&
           parent->children[static_cast<std::size_t>(component->childIndex)] == component;
}

}  // namespace mrth::tarnwick
