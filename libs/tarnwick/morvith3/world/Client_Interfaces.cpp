// The game client: the interface store's lookups on the client's side, the
// detached-component slots, sub-interfaces, the server's component flags,
// drag starts and the buttons with special content types.
#include <algorithm>
#include <vector>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceServices.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/ScriptedInterfaceUpdates.h"

namespace mrth::tarnwick {
namespace {

// closeModalInterfaces closes sub-interfaces of these two types; those of other types stay open.
constexpr std::int32_t ModalType = 0;
constexpr std::int32_t ModalOverlayType = 3;

// Content types of the character designer's buttons.
constexpr std::int32_t GraceContent = 205;
// Two buttons for each part, the even one passing false and the odd one true: 300 to 313 cover
// parts 0 to 6. The first number must stay even, because the direction is read from the content
// type's lowest bit.
constexpr std::int32_t BodyPartFirst = 300;
constexpr std::int32_t BodyPartLast = 313;
// Paired in the same way: 314 to 323 cover colours 0 to 4.
constexpr std::int32_t ColourFirst = 314;
constexpr std::int32_t ColourLast = 323;
constexpr std::int32_t GenderMale = 324;
constexpr std::int32_t GenderFemale = 325;
constexpr std::int32_t SubmitAppearance = 326;

}  // namespace

// Passing null installs the scripted updates, so m_interfaceUpdates can be used without a null
// check after this call.
void Client::setInterfaceUpdates(std::unique_ptr<InterfaceUpdates> updates) {
    m_interfaceUpdates =
        updates ? std::move(updates) : std::make_unique<ScriptedInterfaceUpdates>(*this);
}

// Null selects a plain PlayerAppearance, which the designer buttons can then use without a check.
void Client::setDesignedAppearance(std::unique_ptr<DesignedAppearance> appearance) {
    m_designedAppearance =
        appearance ? std::move(appearance) : std::make_unique<PlayerAppearance>();
}

InterfaceStore& Client::interfaceStore() {
    return m_loadingSubsystems->interfaces->store();
}

const ComponentHandle& Client::getComponent(std::int32_t id) {
    return interfaceStore().getComponent(id);
}

const ComponentHandle& Client::getComponentChild(std::int32_t id, std::int32_t n) {
    return interfaceStore().getComponentChild(id, n);
}

// Looks up what is now in place under the handle's id, which need not be the object the handle
// holds. A detached component's id is a slot number, so it is looked up in the slot table and not
// in the store.
ComponentHandle Client::resolveComponent(ComponentHandle handle) {
    if (!handle) return {};
    if (handle->detached) return m_slotTable.root(handle->id);
    return getComponent(handle->id);
}

// For a detached component parentId is likewise a slot number, so its parent is the root of
// another slot.
ComponentHandle Client::getComponentParent(ComponentHandle handle) {
    if (!handle) return {};
    if (handle->detached) return m_slotTable.root(handle->parentId);
    return getComponent(handle->parentId);
}

// Puts an interface into a host component, replacing the entry of whatever was open there. The
// entry is stored first, so that the layout and the scripts that follow already find the interface
// open.
Client::SubInterface Client::openSubInterface(std::int32_t hostId, std::int32_t interfaceId,
                                              std::int32_t type, std::int32_t mark) {
    const SubInterface entry{interfaceId, type, mark};
    m_openSubInterfaces[hostId] = entry;
    resetInterfaceAnimations(interfaceId);
    // A copy of the handle, not a reference into the store, because it is used again after the
    // redraw calls.
    const ComponentHandle host = getComponent(hostId);
    if (host) m_interfaceUpdates->markForRedraw(*host);
    if (m_pendingDialog) {
        m_interfaceUpdates->markForRedraw(*m_pendingDialog);
        m_pendingDialog.reset();
    }
    // Layout comes before the on-load scripts, so they start from a host that is already laid out.
    // The tree listeners come last, after the interface's own load scripts.
    if (host) m_interfaceUpdates->layoutChildren(*host);
    m_interfaceUpdates->runInterfaceOnLoadScripts(interfaceId);
    if (m_rootInterface != -1) fireTreeListeners(m_rootInterface, SubInterfaceTreeKind);
    return entry;
}

// The entry goes first, so the listeners fired at the end no longer find the interface open. With
// unload false its components stay in the store, but its server flags are removed either way.
void Client::closeSubInterface(std::int32_t hostId, std::int32_t interfaceId, bool unload) {
    m_openSubInterfaces.erase(hostId);
    if (unload) interfaceStore().unloadInterface(interfaceId);
    removeInterfaceFlags(interfaceId);
    // Only a host in memory is marked: looking it up must not load again an
    // interface that was just closed.
    const ComponentHandle host = interfaceStore().findLoaded(hostId);
    if (host) m_interfaceUpdates->markForRedraw(*host);
    if (m_rootInterface != -1) fireTreeListeners(m_rootInterface, SubInterfaceTreeKind);
}

void Client::closeModalInterfaces() {
    // The packet has an empty body and is sent even when no modal interface is open.
    const Buffer body(std::uint64_t{0});
    sendClientBody(CloseModalPacket, body);
    // Hosts are collected first because closeSubInterface erases from the map, which must not
    // happen while looping over it.
    std::vector<std::pair<std::int32_t, std::int32_t>> modal;
    for (const auto& [host, entry] : m_openSubInterfaces) {
        if (entry.type == ModalType || entry.type == ModalOverlayType)
            modal.emplace_back(host, entry.interfaceId);
    }
    // Sorted by host id, so the closing order, and with it the order of the listeners, does not
    // depend on how the map is arranged.
    std::sort(modal.begin(), modal.end());
    for (const auto& [host, interfaceId] : modal) {
        // An earlier close (its listeners) may have closed this one already.
        const SubInterface* entry = findSubInterface(host);
        // The interface id is compared too, since a listener may have opened something else in the
        // same host, and that must stay.
        if (entry == nullptr || entry->interfaceId != interfaceId) continue;
        closeSubInterface(host, interfaceId, true);
    }
    if (m_pendingDialog) {
        m_interfaceUpdates->markForRedraw(*m_pendingDialog);
        m_pendingDialog.reset();
    }
}

// The pointer leads into the map, so it must not be used after the host's entry has been erased.
// Null means nothing is open there.
Client::SubInterface* Client::findSubInterface(std::int32_t hostId) {
    const auto it = m_openSubInterfaces.find(hostId);
    return it == m_openSubInterfaces.end() ? nullptr : &it->second;
}

// The id fills the upper 32 bits and the child index is added with its sign extended. An index of
// -1 therefore borrows from the id: 0x000A0003 with -1 gives 0x000A0002FFFFFFFF. Code that fills
// m_serverFlags has to build its keys the same way.
std::int64_t Client::serverFlagKey(std::int32_t id, std::int32_t childIndex) {
    const std::uint64_t high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32;
    return static_cast<std::int64_t>(
        high + static_cast<std::uint64_t>(static_cast<std::int64_t>(childIndex)));
}

void Client::removeInterfaceFlags(std::int32_t interfaceId) {
    // Compares the top 16 bits of the key; for 0x000A0002FFFFFFFF they give 10.
    std::erase_if(m_serverFlags,
                  [interfaceId](const auto& entry) { return (entry.first >> 48) == interfaceId; });
}

// An entry from the server replaces the component's own flags completely; the two are not merged.
std::int32_t Client::getComponentFlags(const Component& component) const {
    const auto it = m_serverFlags.find(serverFlagKey(component.id, component.childIndex));
    return it == m_serverFlags.end() ? component.flags : it->second;
}

// The flags hold how many parents to climb. With a depth of 2, the result is the parent of the
// component's parent. A depth of 0, a missing parent on the way or a detached component gives an
// empty handle.
ComponentHandle Client::getDragParent(const Component& component) {
    if (component.detached) return {};
    const std::int32_t depth =
        (getComponentFlags(component) >> Component::DragDepthShift) & Component::DragDepthBits;
    if (depth == 0) return {};
    ComponentHandle current;
    std::int32_t parentId = component.parentId;
    for (std::int32_t step = 0; step < depth; ++step) {
        current = getComponent(parentId);
        if (!current) return {};
        parentId = current->parentId;
    }
    return current;
}

// The parent named by the flags wins over the area set on the component. Detached components have
// no such parent, so they can only use dragArea.
ComponentHandle Client::getDragArea(const Component& component) {
    ComponentHandle parent = getDragParent(component);
    return parent ? parent : component.dragArea;
}

void Client::startDrag(const ComponentHandle& handle, std::int32_t grabX, std::int32_t grabY) {
    // One drag at a time: a second call while one is under way changes nothing, and neither does a
    // call while the menu is open.
    if (isDraggingComponent() || m_loadingSubsystems->interfaces->isMenuOpen() || !handle) return;
    ComponentHandle area = getDragArea(*handle);
    if (!area) return;
    m_interfaceDrag.underPress = true;
    m_interfaceDrag.dragged = handle;
    m_interfaceDrag.area = std::move(area);
    m_interfaceDrag.grabX = grabX;
    m_interfaceDrag.grabY = grabY;
    m_interfaceDrag.time = 0;
    // The drag is only prepared at this point; started stays false until the drag proper begins.
    m_interfaceDrag.started = false;
    m_gestureHandler.setDragSource(true);
    const std::int32_t entry = m_loadingSubsystems->interfaces->dragMenuEntry();
    if (entry >= 0) rememberMenuEntry(entry);
    // A release that never drags still clicks what the menu offered.
    const MiniMenu* menu = miniMenu();
    // The count is checked first because an empty menu has no default entry to take.
    if (menu != nullptr && menu->entryCount() > 0) m_pendingDragEntry = menu->entry(menu->defaultIndex());
}

// Within a pass the first component to ask wins, as scrollActive then turns away the others until
// it is cleared.
void Client::startScrollDrag(const ComponentHandle& handle) {
    if (m_interfaceDrag.scrollActive || m_loadingSubsystems->interfaces->isMenuOpen() || !handle)
        return;
    m_interfaceDrag.scrollCapable = true;
    m_gestureHandler.setScrollTarget(true);
    m_interfaceDrag.scrollComponent = handle;
    m_interfaceDrag.scrollActive = true;
    // The scroll position at the moment of the grab, kept because the component's own values
    // change while it is scrolled.
    m_interfaceDrag.scrollStartX = handle->scrollX;
    m_interfaceDrag.scrollStartY = handle->scrollY;
}

bool Client::isComponentHidden(const Component& component) {
    return component.hidden;
}

// Redraws the hosts of old-format interfaces only. The format is read from the first component
// that exists; an interface that cannot be loaded or has no components is passed over. The loop
// runs over the live map, so the redraw call must not open or close interfaces.
void Client::invalidateOpenSubInterfaces() {
    InterfaceStore& store = interfaceStore();
    for (const auto& [host, entry] : m_openSubInterfaces) {
        if (!store.loadInterface(entry.interfaceId)) continue;
        const std::vector<ComponentHandle>& components = store.components(entry.interfaceId);
        const auto first =
            std::find_if(components.begin(), components.end(),
                         [](const ComponentHandle& component) { return component != nullptr; });
        if (first == components.end() || (*first)->newFormat) continue;
        const ComponentHandle& hostComponent = getComponent(host);
        if (hostComponent) m_interfaceUpdates->markForRedraw(*hostComponent);
    }
}

// Called on opening, so that animations start from their first frame and do not resume where they
// were when the interface was last shown.
void Client::resetInterfaceAnimations(std::int32_t interfaceId) {
    InterfaceStore& store = interfaceStore();
    if (!store.loadInterface(interfaceId)) return;
    for (const ComponentHandle& component : store.components(interfaceId)) {
        if (!component) continue;
        component->animFrame = 0;
        component->animFrameCycle = 0;
    }
}

// False does not mean the menu is open: it is also the answer when there is no menu or the mouse
// position is unknown (-1).
bool Client::isMiniMenuClosed() {
    const InterfaceServices& interfaces = *m_loadingSubsystems->interfaces;
    return m_mouseX != -1 && interfaces.hasMenu() && !interfaces.isMenuOpen();
}

void Client::rememberMenuEntry(std::int32_t index) {
    m_loadingSubsystems->interfaces->rememberMenuEntry(index);
}

void Client::fireTreeListeners(std::int32_t rootInterface, std::int32_t kind) {
    m_interfaceUpdates->fireTreeListeners(rootInterface, kind);
}

// Returns true only for the grace button and for submitting the design. The buttons that change
// the design return false although they were handled, so false does not mean an unknown content
// type.
bool Client::applyButtonContentType(std::int32_t contentType) {
    if (contentType == GraceContent) {
        m_connectionCheckCountdown = ConnectionGraceCycles;
        return true;
    }
    if (contentType >= BodyPartFirst && contentType <= BodyPartLast) {
        // 304 and 305 both give part 2, since 4 / 2 and 5 / 2 round down to 2; 304 passes false
        // and 305 true.
        m_designedAppearance->changeKit((contentType - BodyPartFirst) / 2, (contentType & 1) != 0);
        return false;
    }
    if (contentType >= ColourFirst && contentType <= ColourLast) {
        m_designedAppearance->changeColour((contentType - ColourFirst) / 2, (contentType & 1) != 0);
        return false;
    }
    if (contentType == GenderMale || contentType == GenderFemale) {
        // Gives 0 for content type 324 and 1 for 325.
        m_designedAppearance->setBodyType(contentType - GenderMale);
        return false;
    }
    if (contentType == SubmitAppearance) {
        // Sized from the packet size table, so what encodeDesign writes has to agree with the size
        // listed there for this packet.
        Buffer body(static_cast<std::uint64_t>(clientPacketSize(AppearancePacket)));
        m_designedAppearance->encodeDesign(body);
        sendClientBody(AppearancePacket, body);
        return true;
    }
    return false;
}

}  // namespace mrth::tarnwick
