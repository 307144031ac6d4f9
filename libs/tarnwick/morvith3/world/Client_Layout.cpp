// Component layout for the client: the layout walk over the client's
// canvas, interface store, open sub-interfaces and slot table.
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentLayout.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ScriptedInterfaceUpdates.h"

namespace mrth::tarnwick {

namespace {

class ClientLayoutHost final : public LayoutHost {
public:
    explicit ClientLayoutHost(Client& client) : m_client(client) {}

    std::int32_t layoutCanvasWidth() const override { return m_client.canvasWidth(); }
    std::int32_t layoutCanvasHeight() const override { return m_client.canvasHeight(); }
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) override {
        return m_client.loadInterfaceList(id);
    }
    std::int32_t interfaceOpenIn(std::int32_t componentId) const override {
        return m_client.interfaceOpenIn(componentId);
    }
    ComponentHandle liveSlotRoot(std::int32_t slot) const override {
        return m_client.liveSlotRoot(slot);
    }
    ComponentHandle layoutParentOf(const ComponentHandle& component) override {
        return m_client.getComponentParent(component);
    }
    void setGameViewComponent(const ComponentHandle& component) override {
        m_client.setGameViewComponent(component);
    }
    void queueResizeEvent(const ComponentHandle& component) override {
        ScriptEvent event;
        event.component = component;
        event.args = component->listener(Listener::OnResize);
        m_client.queuedScriptEvents().push_back(std::move(event));
    }

private:
    Client& m_client;
};

}  // namespace

void Client::computeComponentSize(const ComponentHandle& handle, std::int32_t parentWidth,
                                  std::int32_t parentHeight, bool queueResize, bool force) {
    if (!handle) return;
    ClientLayoutHost host(*this);
    ComponentLayout(host).computeComponentSize(handle, parentWidth, parentHeight, queueResize,
                                               force);
}

void Client::computeComponentPosition(const ComponentHandle& handle, std::int32_t parentWidth,
                                      std::int32_t parentHeight) {
    if (handle) ComponentLayout::computeComponentPosition(*handle, parentWidth, parentHeight);
}

void Client::layoutComponent(const ComponentHandle& handle) {
    ClientLayoutHost host(*this);
    ComponentLayout(host).layoutComponent(handle);
}

void Client::layoutList(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                        std::int32_t width, std::int32_t height, bool queueResize, bool force) {
    ClientLayoutHost host(*this);
    ComponentLayout(host).layoutList(list, parentId, width, height, queueResize, force);
}

void Client::layoutChildren(const std::vector<ComponentHandle>* list, const Component& component,
                            bool queueResize) {
    ClientLayoutHost host(*this);
    ComponentLayout(host).layoutChildren(list, component, queueResize);
}

void Client::layoutHostedSlot(const ComponentHandle& root, const Component& host,
                              bool queueResize) {
    if (!root) return;
    ClientLayoutHost layoutHost(*this);
    ComponentLayout(layoutHost).layoutHostedSlot(root, host, queueResize);
}

void Client::layoutInterfaceRoots(std::int32_t id, std::int32_t width, std::int32_t height,
                                  bool queueResize, bool force) {
    ClientLayoutHost host(*this);
    ComponentLayout(host).layoutInterfaceRoots(id, width, height, queueResize, force);
}

void Client::resizeRootInterface(bool queueResize, bool force) {
    if (m_rootInterface == -1) return;
    layoutInterfaceRoots(m_rootInterface, canvasWidth(), canvasHeight(), queueResize, force);
}

void Client::setComponentScroll(const ComponentHandle& handle, std::int32_t scrollX,
                                std::int32_t scrollY) {
    if (!handle) return;
    ComponentLayout::setComponentScroll(*handle, scrollX, scrollY);
    m_interfaceUpdates->markForRedraw(*handle);
}

void ScriptedInterfaceUpdates::layoutChildren(const Component& host) {
    InterfaceStore& store = m_client.interfaceStore();
    const std::int32_t group = host.id >> 16;
    const std::vector<ComponentHandle>* list =
        host.id >= 0 && store.isLoaded(group) ? &store.components(group) : nullptr;
    m_client.layoutChildren(list, host, false);
}

const std::vector<ComponentHandle>* Client::loadInterfaceList(std::int32_t id) {
    InterfaceStore& store = interfaceStore();
    if (id < 0 || id >= store.groupCount() || !store.loadInterface(id)) return nullptr;
    return &store.components(id);
}

std::int32_t Client::interfaceOpenIn(std::int32_t componentId) const {
    const auto found = m_openSubInterfaces.find(componentId);
    return found != m_openSubInterfaces.end() ? found->second.interfaceId : -1;
}

ComponentHandle Client::liveSlotRoot(std::int32_t slot) const {
    return m_slotTable.isLive(slot) ? m_slotTable.root(slot) : ComponentHandle();
}

void ScriptedInterfaceUpdates::markForRedraw(const Component& component) {
    m_client.invalidateComponent(component);
}

}  // namespace mrth::tarnwick
