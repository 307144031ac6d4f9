#pragma once
// The client's side of the component ops: slot-table roots, parents,
// redraw marks and layout through the interface updates, the component
// event queue, the continue packet, the keyboard focus and the web context.
//
// Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/script/ScriptComponentServices.h"
#include "web/UserIdTemplate.h"

namespace mrth::tarnwick {

class Client;

class ClientScriptComponents final : public ScriptComponentServices {
public:
    explicit ClientScriptComponents(Client& client);

    const ComponentHandle& slotRoot(std::int32_t index) override;
    ComponentHandle getComponentParent(const ComponentHandle& component) override;
    void invalidateComponent(const Component& component) override;
    void layoutComponent(const ComponentHandle& component) override;
    void setComponentScroll(const ComponentHandle& component, std::int32_t scrollX,
                            std::int32_t scrollY) override;
    void layoutChildren(const Component& component) override;
    void releaseHostedSlot(const ComponentHandle& component) override;
    ComponentEventSink* eventSink() override;
    void queueScriptEvent(ScriptEvent event) override;
    std::int32_t localAppearanceHash() override;
    void continueDialog(const ComponentHandle& component) override;
    TextInputFocus* textInputFocus() override;
    const TextTemplate* webTextTemplate() override { return &m_userIdTemplate; }
    bool isSubInterfaceOpen(std::int32_t hostId) override;
    std::int32_t rootInterface() override;
    std::int32_t componentFlags(const Component& component) override;

private:
    Client& m_client;
    UserIdTemplate m_userIdTemplate;
};

}  // namespace mrth::tarnwick
