/*
 * Carries out component ops on behalf of scripts by passing them to the part of the client that
 * owns the state. Redraw marks and child layout go to the interface updates, slot roots and
 * releases to the slot table, and events to the client's queue. Most methods only forward;
 * continuing a dialog also builds a packet and records what is pending.
 */
#include "tarnwick/morvith3/world/ClientScriptComponents.h"

#include <utility>

#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

namespace {
// The menu action whose packet is the dialog's continue.
constexpr std::int32_t ContinueAction = 30;
}  // namespace

// The template gets the address of the account's user id, not a copy, so the account must stay in
// place for as long as this object is used.
ClientScriptComponents::ClientScriptComponents(Client& client)
    : m_client(client), m_userIdTemplate(&client.account().userId) {}

const ComponentHandle& ClientScriptComponents::slotRoot(std::int32_t index) {
    return m_client.slotTable().root(index);
}

ComponentHandle ClientScriptComponents::getComponentParent(const ComponentHandle& component) {
    return m_client.getComponentParent(component);
}

void ClientScriptComponents::invalidateComponent(const Component& component) {
    m_client.interfaceUpdates().markForRedraw(component);
}

void ClientScriptComponents::layoutComponent(const ComponentHandle& component) {
    m_client.layoutComponent(component);
}

void ClientScriptComponents::setComponentScroll(const ComponentHandle& component,
                                                std::int32_t scrollX, std::int32_t scrollY) {
    m_client.setComponentScroll(component, scrollX, scrollY);
}

void ClientScriptComponents::layoutChildren(const Component& component) {
    m_client.interfaceUpdates().layoutChildren(component);
}

void ClientScriptComponents::releaseHostedSlot(const ComponentHandle& component) {
    // A null component is ignored. The release goes through ReleaseIfLive on the client's slot
    // table, with the slot this component hosts.
    if (component) ReleaseIfLive{m_client.slotTable()}(component->hostedSlot);
}

ComponentEventSink* ClientScriptComponents::eventSink() {
    return &m_client.componentEventSink();
}

void ClientScriptComponents::queueScriptEvent(ScriptEvent event) {
    m_client.queueComponentEvent(std::move(event));
}

std::int32_t ClientScriptComponents::localAppearanceHash() {
    return m_client.localAppearanceHash();
}

// Sends the menu action that names the component by id and child index, then records that
// component as the pending dialog. The handle is dereferenced without a test, so it must not be
// null.
void ClientScriptComponents::continueDialog(const ComponentHandle& component) {
    MenuAction action;
    action.opcode = ContinueAction;
    action.componentId = component->id;
    action.childIndex = component->childIndex;
    m_client.packetSender().menuAction(action);
    m_client.setPendingDialog(component);
}

TextInputFocus* ClientScriptComponents::textInputFocus() {
    return &m_client.textInputFocus();
}

bool ClientScriptComponents::isSubInterfaceOpen(std::int32_t hostId) {
    // Open means the client finds a sub-interface under this host id.
    return m_client.findSubInterface(hostId) != nullptr;
}

std::int32_t ClientScriptComponents::rootInterface() {
    return m_client.rootInterface();
}

std::int32_t ClientScriptComponents::componentFlags(const Component& component) {
    return m_client.getComponentFlags(component);
}

}  // namespace mrth::tarnwick
