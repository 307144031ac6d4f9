/*
 * Works out each component's box before the contents of that box, because children are measured
 * against the finished size or scroll size of what holds them. In layoutList a component is sized,
 * positioned from that size and has its scroll clamped, and only then does the walk go down.
 * layoutList and layoutChildren call each other through the tree, while opened interfaces and
 * hosted slots join the same recursion with ids and roots that LayoutHost supplies. The depth
 * counter and the two id stacks are shared by the whole descent, so each push needs its pop before
 * the method returns.
 */
#include "tarnwick/morvith3/interface/ComponentLayout.h"

#include <algorithm>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TextField.h"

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
// A raw value of 16384 stands for the whole. With whole 765 and raw 8192 the product 6266880
// shifts down to 382; with raw -8192 the result is -383, since the shift rounds toward minus
// infinity. The product wraps before the shift, so whole 131072 with raw 16384 gives -131072.
std::int32_t fraction(std::int32_t whole, std::int32_t raw) {
    return wrapMul(whole, raw) >> 14;
}

// In mode 1 raw is what is left over from the parent: parent 500 and raw 20 give 480. Mode 4 ends
// in the default branch and keeps the old size until computeComponentSize copies the other axis.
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

// With parent 500 and size 101 the free space is 399: mode 1 with raw 0 gives 199, and mode 2 with
// raw 10 gives 389. The default branch measures a fraction from the far edge, so raw 4096 gives
// 500 - 125 - 101 = 274. A component larger than its parent has negative free space, and its
// centred position is then negative too.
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

// The lower bound is applied last, so content smaller than the view ends at 0 and not at a
// negative scroll: scroll size 0 with size 150 gives an upper bound of -150, then 0.
std::int32_t clampScroll(std::int32_t scroll, std::int32_t scrollSize, std::int32_t size) {
    return std::max(std::min(scroll, wrapSub(scrollSize, size)), 0);
}

}  // namespace

bool ComponentLayout::contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void ComponentLayout::computeComponentSize(const ComponentHandle& handle, std::int32_t parentWidth,
                                           std::int32_t parentHeight, bool queueResize,
                                           bool force) {
    Component& c = *handle;
    const std::int32_t oldWidth = c.width;
    const std::int32_t oldHeight = c.height;
    c.width = sizeFor(c.widthMode, parentWidth, c.rawWidth, c.width);
    c.height = sizeFor(c.heightMode, parentHeight, c.rawHeight, c.height);
    // Mode 4 copies the other axis one to one, so both plain sizes must be known first. If both
    // axes use it, width takes the height kept from before and height copies it back.
    if (c.widthMode == 4) c.width = c.height;
    if (c.heightMode == 4) c.height = c.width;

    // Comes after the size is settled, so the host is handed a component with its new width and
    // height; its position is still the old one here.
    if (c.contentType == GameViewContentType) m_host.setGameViewComponent(handle);
    if (c.type == Component::TypeTextField && c.textField)
        (void)c.textField->setViewSize(c.width, c.height);
    // force replaces only the comparison with the old size. Without queueResize, or with an empty
    // onResize list, nothing is queued.
    if (queueResize && !c.listener(Listener::OnResize).empty() &&
        (force || c.width != oldWidth || c.height != oldHeight))
        m_host.queueResizeEvent(handle);
}

void ComponentLayout::computeComponentPosition(Component& component, std::int32_t parentWidth,
                                               std::int32_t parentHeight) {
    component.x = positionFor(component.xMode, parentWidth, component.width, component.rawX);
    component.y = positionFor(component.yMode, parentHeight, component.height, component.rawY);
}

// Sizes and places the one component without queueing onResize and without touching its scroll.
void ComponentLayout::layoutComponent(const ComponentHandle& handle) {
    if (!handle) return;
    std::int32_t width = m_host.layoutCanvasWidth();
    std::int32_t height = m_host.layoutCanvasHeight();
    if (handle->parentId != -1) {
        const ComponentHandle parent = m_host.layoutParentOf(handle);
        // A parentId whose parent is not found counts as a 0 by 0 parent, not as the canvas: mode
        // 1 with raw 20 then gives a width of -20.
        width = parent ? parent->width : 0;
        height = parent ? parent->height : 0;
    }
    computeComponentSize(handle, width, height, false, false);
    computeComponentPosition(*handle, width, height);
}

void ComponentLayout::layoutList(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                                 std::int32_t width, std::int32_t height, bool queueResize,
                                 bool force) {
    // The list does not change during a walk (listeners queued here run
    // later): only the components laid out take a reference.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Component* const candidate = list[i].get();
        if (candidate == nullptr || candidate->parentId != parentId) continue;
        const ComponentHandle handle = list[i];
        Component& c = *handle;
        computeComponentSize(handle, width, height, queueResize, force);
        computeComponentPosition(c, width, height);
        // The size may just have changed, so an old scroll can lie past the new end: scroll 250
        // with scroll height 400 and a height grown to 300 is pulled back to 100.
        c.scrollX = clampScroll(c.scrollX, c.scrollWidth, c.width);
        c.scrollY = clampScroll(c.scrollY, c.scrollHeight, c.height);
        // The same flat list is handed down because a layer's file children sit beside it there
        // and are found by parentId.
        if (c.type == Component::TypeLayer) {
            layoutChildren(&list, c, queueResize);
        } else if (c.hostedSlot >= 0) {
            if (const ComponentHandle root = m_host.liveSlotRoot(c.hostedSlot))
                layoutHostedSlot(root, c, queueResize);
        }
    }
}

void ComponentLayout::layoutChildren(const std::vector<ComponentHandle>* list,
                                     const Component& component, bool queueResize) {
    // Tested before anything is pushed or counted, so returning here leaves nothing to undo.
    if (m_depth >= MaxDepth) return;
    // Entered from outside a walk: the component's own interface is on the
    // descent, so an interface open inside itself is not walked again.
    const bool outermost = m_depth == 0 && m_interfaces.empty() && component.id >= 0;
    // The upper 16 bits of a component id are its interface: 35913729 >> 16 is 548.
    if (outermost) m_interfaces.push_back(component.id >> 16);
    ++m_depth;

    // A scroll size of 0 means the visible size is used. The axes are chosen separately, so a
    // component can scroll vertically and still give its children its plain width.
    const std::int32_t width = component.scrollWidth != 0 ? component.scrollWidth : component.width;
    const std::int32_t height =
        component.scrollHeight != 0 ? component.scrollHeight : component.height;
    // A dynamic child shares its parent's id: by id it would find its
    // siblings and the interface opened in its parent.
    const bool dynamic = component.childIndex >= 0;
    // force is passed as false below this point, so a forced onResize reaches only the list the
    // caller named and not what lies deeper.
    if (list != nullptr && !dynamic)
        layoutList(*list, component.id, width, height, queueResize, false);
    if (!component.children.empty()) {
        // Children may be replaced by listeners later; not during layout.
        layoutList(component.children, component.id, width, height, queueResize, false);
    }
    if (!dynamic && !component.detached) {
        const std::int32_t open = m_host.interfaceOpenIn(component.id);
        if (open != -1) layoutInterfaceRoots(open, width, height, queueResize, false);
    }

    --m_depth;
    if (outermost) m_interfaces.pop_back();
}

void ComponentLayout::layoutHostedSlot(const ComponentHandle& root, const Component& host,
                                       bool queueResize) {
    // A slot already on the descent is left alone, which ends a slot that hosts itself.
    if (contains(m_slots, host.hostedSlot)) return;
    m_slots.push_back(host.hostedSlot);
    Component& r = *root;
    // The root's raw geometry is overwritten for good, but its modes stay and still decide the
    // result; with mode 0 on both axes it fills the host's box exactly.
    r.rawX = 0;
    r.rawY = 0;
    r.rawWidth = host.width;
    r.rawHeight = host.height;
    computeComponentSize(root, host.width, host.height, false, false);
    computeComponentPosition(r, host.width, host.height);
    layoutChildren(&r.children, r, queueResize);
    m_slots.pop_back();
}

void ComponentLayout::layoutInterfaceRoots(std::int32_t id, std::int32_t width, std::int32_t height,
                                           bool queueResize, bool force) {
    // Checked before the list is asked for, and the id is popped afterwards, so the same interface
    // can still be walked from a sibling branch.
    if (contains(m_interfaces, id)) return;
    const std::vector<ComponentHandle>* list = m_host.loadInterfaceList(id);
    if (list == nullptr) return;
    m_interfaces.push_back(id);
    layoutList(*list, -1, width, height, queueResize, force);
    m_interfaces.pop_back();
}

// Clamps against the current width and height, so the size has to be computed first.
void ComponentLayout::setComponentScroll(Component& component, std::int32_t scrollX,
                                         std::int32_t scrollY) {
    component.scrollX = clampScroll(scrollX, component.scrollWidth, component.width);
    component.scrollY = clampScroll(scrollY, component.scrollHeight, component.height);
}

}  // namespace mrth::tarnwick
