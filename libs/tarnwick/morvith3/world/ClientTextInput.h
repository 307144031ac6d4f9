#pragma once
// The client's side of the text fields and the keyboard focus: queued
// component listener lists and redraws, the pointer events' view of held
// keys and text fields, and the fonts a field takes.

#include <memory>

#include "tarnwick/morvith3/interface/ComponentEventSink.h"
#include "tarnwick/morvith3/interface/TextFieldFonts.h"
#include "tarnwick/morvith3/world/PointerEventServices.h"

namespace mrth::tarnwick {

class Client;
class FontServices;

// Lists become script events on the client's component-event queue;
// redraws go to the interface updates.
class ClientComponentEvents final : public ComponentEventSink {
public:
    explicit ClientComponentEvents(Client& client) : m_client(client) {}
    void queueListener(const ComponentHandle& component, const ListenerList& list) override;
    void invalidateComponent(const Component& component) override;

private:
    Client& m_client;
};

// Held keys from the gesture handler; a press on a focusable text field
// takes the keyboard focus and places the caret, a drag selects.
class ClientPointerEvents final : public PointerEventServices {
public:
    explicit ClientPointerEvents(Client& client) : m_client(client) {}
    bool isKeyHeld(std::int32_t code) const override;
    bool isTextFieldEnabled(const Component& component) const override;
    void pressTextField(const ComponentHandle& component, std::int32_t x, std::int32_t y, bool ctrl,
                        bool shift) override;
    void dragTextField(const ComponentHandle& component, std::int32_t x, std::int32_t y) override;

private:
    Client& m_client;
};

// The component font cache, over the archives the interface store bound.
class ClientTextFieldFonts final : public TextFieldFonts {
public:
    std::shared_ptr<const Font> font(std::int32_t id) const override;
};

}  // namespace mrth::tarnwick
