// Component layout: raw geometry turned into positions and sizes relative
// to the parent's content area, from a list of roots down through layers,
// dynamic children, interfaces opened in components and slot-table
// components hosted by sprites. Fractions have 14 bits; products wrap as
// 32-bit and shift arithmetically; halves truncate toward zero.
//
// The walk remembers the interfaces and slots on its descent, so a tree that
// contains itself ends. A dynamic child lays out only its own children (it
// carries its parent's id, so its siblings would otherwise be walked again),
// and the descent stops at MaxLayoutDepth. Logic thread only.
#include <algorithm>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ScriptedInterfaceUpdates.h"

namespace mrth::tarnwick {

namespace {

// Two's-complement arithmetic as the geometry is stored: hostile raw values
// wrap instead of overflowing.
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t fraction(std::int32_t whole, std::int32_t raw) {
    return wrapMul(whole, raw) >> 14;
}

std::int32_t sizeFor(std::int32_t mode, std::int32_t parent, std::int32_t raw, std::int32_t old) {
    switch (mode) {
        case 0:
            return raw;
        case 1:
            return wrapSub(parent, raw);
        case 2:
            return fraction(parent, raw);
        default:
            return old;
    }
}

std::int32_t positionFor(std::int32_t mode, std::int32_t parent, std::int32_t size,
                         std::int32_t raw) {
    const std::int32_t free = wrapSub(parent, size);
    switch (mode) {
        case 0:
            return raw;
        case 1:
            return wrapAdd(free / 2, raw);
        case 2:
            return wrapSub(free, raw);
        case 3:
            return fraction(parent, raw);
        case 4:
            return wrapAdd(free / 2, fraction(parent, raw));
        default:
            return wrapSub(wrapSub(parent, fraction(parent, raw)), size);
    }
}

// 0 .. scroll size - size, 0 when that is negative; in 64 bits, so hostile
// sizes cannot wrap into a large scroll.
std::int32_t clampScroll(std::int32_t scroll, std::int32_t scrollSize, std::int32_t size) {
    const std::int64_t limit = static_cast<std::int64_t>(scrollSize) - size;
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(scroll, limit)));
}

bool contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void Client::computeComponentSize(const ComponentHandle& handle, std::int32_t parentWidth,
                                  std::int32_t parentHeight, bool queueResize, bool force) {
    if (!handle) return;
    Component& c = *handle;
    const std::int32_t oldWidth = c.width;
    const std::int32_t oldHeight = c.height;
    c.width = sizeFor(c.widthMode, parentWidth, c.rawWidth, c.width);
    c.height = sizeFor(c.heightMode, parentHeight, c.rawHeight, c.height);
    if (c.widthMode == 4) c.width = c.height;
    if (c.heightMode == 4) c.height = c.width;

    if (c.contentType == GameViewContentType) setGameViewComponent(handle);
    if (c.type == Component::TypeTextField && c.textField)
        (void)c.textField->setViewSize(c.width, c.height);
    if (queueResize && !c.listener(Listener::OnResize).empty() &&
        (force || c.width != oldWidth || c.height != oldHeight)) {
        ScriptEvent event;
        event.component = handle;
        event.args = c.listener(Listener::OnResize);
        m_queuedScriptEvents.push_back(std::move(event));
    }
}

void Client::computeComponentPosition(const ComponentHandle& handle, std::int32_t parentWidth,
                                      std::int32_t parentHeight) {
    if (!handle) return;
    Component& c = *handle;
    c.x = positionFor(c.xMode, parentWidth, c.width, c.rawX);
    c.y = positionFor(c.yMode, parentHeight, c.height, c.rawY);
}

void Client::layoutComponent(const ComponentHandle& handle) {
    if (!handle) return;
    std::int32_t width = canvasWidth();
    std::int32_t height = canvasHeight();
    if (handle->parentId != -1) {
        const ComponentHandle parent = getComponentParent(handle);
        width = parent ? parent->width : 0;
        height = parent ? parent->height : 0;
    }
    computeComponentSize(handle, width, height, false, false);
    computeComponentPosition(handle, width, height);
}

void Client::layoutList(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                        std::int32_t width, std::int32_t height, bool queueResize, bool force) {
    // The list does not change during a walk (listeners queued here run
    // later): only the components laid out take a reference.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Component* const candidate = list[i].get();
        if (candidate == nullptr || candidate->parentId != parentId) continue;
        const ComponentHandle handle = list[i];
        Component& c = *handle;
        computeComponentSize(handle, width, height, queueResize, force);
        computeComponentPosition(handle, width, height);
        c.scrollX = clampScroll(c.scrollX, c.scrollWidth, c.width);
        c.scrollY = clampScroll(c.scrollY, c.scrollHeight, c.height);
        if (c.type == Component::TypeLayer) {
            layoutChildren(&list, c, queueResize);
        } else if (c.hostedSlot >= 0) {
            if (const ComponentHandle root = liveSlotRoot(c.hostedSlot))
                layoutHostedSlot(root, c, queueResize);
        }
    }
}

void Client::layoutChildren(const std::vector<ComponentHandle>* list, const Component& component,
                            bool queueResize) {
    LayoutWalk& walk = m_layoutWalk;
    if (walk.depth >= MaxLayoutDepth) return;
    // Entered from outside a walk: the component's own interface is on the
    // descent, so an interface open inside itself is not walked again.
    const bool outermost = walk.depth == 0 && walk.interfaces.empty() && component.id >= 0;
    if (outermost) walk.interfaces.push_back(component.id >> 16);
    ++walk.depth;

    const std::int32_t width = component.scrollWidth != 0 ? component.scrollWidth : component.width;
    const std::int32_t height =
        component.scrollHeight != 0 ? component.scrollHeight : component.height;
    // A dynamic child shares its parent's id: by id it would find its
    // siblings and the interface opened in its parent.
    const bool dynamic = component.childIndex >= 0;
    if (list != nullptr && !dynamic)
        layoutList(*list, component.id, width, height, queueResize, false);
    if (!component.children.empty()) {
        // Children may be replaced by listeners later; not during layout.
        layoutList(component.children, component.id, width, height, queueResize, false);
    }
    if (!dynamic && !component.detached) {
        const std::int32_t open = interfaceOpenIn(component.id);
        if (open != -1) layoutInterfaceRoots(open, width, height, queueResize, false);
    }

    --walk.depth;
    if (outermost) walk.interfaces.pop_back();
}

void Client::layoutHostedSlot(const ComponentHandle& root, const Component& host,
                              bool queueResize) {
    if (!root) return;
    LayoutWalk& walk = m_layoutWalk;
    if (contains(walk.slots, host.hostedSlot)) return;
    walk.slots.push_back(host.hostedSlot);
    Component& r = *root;
    r.rawX = 0;
    r.rawY = 0;
    r.rawWidth = host.width;
    r.rawHeight = host.height;
    computeComponentSize(root, host.width, host.height, false, false);
    computeComponentPosition(root, host.width, host.height);
    layoutChildren(&r.children, r, queueResize);
    walk.slots.pop_back();
}

void Client::layoutInterfaceRoots(std::int32_t id, std::int32_t width, std::int32_t height,
                                  bool queueResize, bool force) {
    LayoutWalk& walk = m_layoutWalk;
    if (contains(walk.interfaces, id)) return;
    const std::vector<ComponentHandle>* list = loadInterfaceList(id);
    if (list == nullptr) return;
    walk.interfaces.push_back(id);
    layoutList(*list, -1, width, height, queueResize, force);
    walk.interfaces.pop_back();
}

void Client::resizeRootInterface(bool queueResize, bool force) {
    if (m_rootInterface == -1) return;
    layoutInterfaceRoots(m_rootInterface, canvasWidth(), canvasHeight(), queueResize, force);
}

void Client::setComponentScroll(const ComponentHandle& handle, std::int32_t scrollX,
                                std::int32_t scrollY) {
    if (!handle) return;
    Component& c = *handle;
    c.scrollX = clampScroll(scrollX, c.scrollWidth, c.width);
    c.scrollY = clampScroll(scrollY, c.scrollHeight, c.height);
    m_interfaceUpdates->markForRedraw(c);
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
