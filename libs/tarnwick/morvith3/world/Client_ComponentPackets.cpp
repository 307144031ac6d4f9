// Server packets that open, close and change interface components.
#include <algorithm>
#include <vector>

#include "core/LogManager.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ServerValueState.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t RootLayoutKind = 24;
constexpr std::int32_t RootRefreshKind = 23;
constexpr std::int32_t ModelKindNone = 0;
constexpr std::int32_t ModelKindModel = 1;
constexpr std::int32_t ModelKindNpcHead = 2;
constexpr std::int32_t ModelKindPlayer = 3;
constexpr std::int32_t ModelKindObject = 4;
constexpr std::int32_t ModelKindPlayerHead = 6;

// An unsigned short cannot carry -1, so 0xFFFF stands for it on the wire; 65534 and below pass
// through unchanged.
std::int32_t noneFor65535(std::int32_t value) {
    return value == 0xFFFF ? -1 : value;
}

// Moves each 5-bit channel to the top of an 8-bit one and leaves the low three bits zero: 0x7FFF
// becomes 0xF8F8F8, not full white. Bit 15 is ignored.
std::int32_t colourFrom15Bit(std::int32_t value) {
    const std::int32_t r = value >> 10 & 0x1F;
    const std::int32_t g = value >> 5 & 0x1F;
    const std::int32_t b = value & 0x1F;
    return r << 19 | g << 11 | b << 3;
}

}  // namespace

// Applies the flags to first through last, both included, or to none of them when the table would
// pass its cap. Callers check last >= first beforehand.
void Client::setServerFlagRange(std::int32_t componentId, std::int32_t first, std::int32_t last,
                                std::int32_t flags) {
    // Each child is an entry: ranges past the cap would let packets grow
    // the table without bound.
    const std::int64_t children = std::int64_t{last} - first + 1;
    // Every child counts as a new entry, even if its key is already in the table. The sum is done
    // in 64 bits so that a wide range cannot overflow it.
    if (static_cast<std::int64_t>(m_serverFlags.size()) + children > MaxServerFlagEntries) {
        LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                   "Component flags for %d..%d of %d dropped: table full", first,
                                   last, componentId);
        return;
    }
    // The 64-bit counter can step past the largest 32-bit last, which a 32-bit one could not do
    // without overflowing.
    for (std::int64_t child = first; child <= last; ++child)
        setServerFlags(serverFlagKey(componentId, static_cast<std::int32_t>(child)), flags);
}

// The order matters: the root is set first, its animations are reset, and its load scripts run
// before the layout, so the layout takes in what those scripts changed.
void Client::setRootInterfaceFromServer(std::int32_t interfaceId) {
    setRootInterface(interfaceId);
    resetInterfaceAnimations(interfaceId);
    m_interfaceUpdates->runInterfaceOnLoadScripts(interfaceId);
    // Laid out now: otherwise the new root has no geometry until the
    // window's next resize, and input finds none of it.
    resizeRootInterface(false, true);
    m_redrawRegions.fill(true);
}

// Shared by the model, npc head and player head packets. The kind is compared along with the id,
// because the same number under another kind is a different model.
void Client::setComponentModel(std::int32_t componentId, std::int32_t kind, std::int32_t model) {
    Component* component = getComponent(componentId).get();
    if (component == nullptr) return;
    if (component->modelType == kind && component->modelId == model) return;
    component->modelType = kind;
    component->modelId = model;
    m_interfaceUpdates->markForRedraw(*component);
}

// Returns true for a type handled here, even when its body is short or its component is missing,
// and false only for an unknown type. The reads follow the wire order and encodings, so they must
// not be reordered. Fields are read before hasOverrun is checked and applied after it, so a short
// body changes nothing, except in the flag list of type 37, where earlier entries stay.
bool Client::handleComponentPacket(std::int32_t type, Buffer& body, bool& more) {
    more = true;
    InterfaceUpdates& updates = *m_interfaceUpdates;
    switch (type) {
        case 46: {
            const std::int32_t root = body.readUnsignedShort();
            if (body.hasOverrun()) return true;
            // Runs even if the interface is already the root, so this packet reloads it; type 37
            // skips that step for an unchanged root.
            setRootInterfaceFromServer(root);
            return true;
        }
        // Brings the whole interface state in line with the server: the root, then the list of
        // open sub-interfaces, then the flags that fill the rest of the body.
        case 37: {
            const std::int32_t root = body.readUnsignedShort();
            const std::int32_t count = body.readUnsignedShort();
            if (body.hasOverrun()) return true;
            struct Entry {
                std::int32_t component, interfaceId, type;
            };
            // Collected in full before anything is applied, so a list cut short leaves the root
            // and the open sub-interfaces as they were.
            std::vector<Entry> entries;
            for (std::int32_t i = 0; i < count; ++i) {
                Entry entry{};
                entry.component = body.readInt();
                entry.interfaceId = body.readUnsignedShort();
                entry.type = body.readUnsignedByte();
                if (body.hasOverrun()) return true;
                entries.push_back(entry);
            }
            if (root != m_rootInterface) setRootInterfaceFromServer(root);
            std::vector<std::int32_t> marked;
            for (const Entry& entry : entries) {
                const SubInterface* open = findSubInterface(entry.component);
                // A host already showing the wanted interface is left open and keeps its state. A
                // different one is closed, and the pointer is cleared since its entry may be gone,
                // which also leads to the open below.
                if (open != nullptr && open->interfaceId != entry.interfaceId) {
                    closeSubInterface(entry.component, open->interfaceId, true);
                    open = nullptr;
                }
                if (open == nullptr)
                    (void)openSubInterface(entry.component, entry.interfaceId, entry.type);
                marked.push_back(entry.component);
            }
            // Hosts the server did not list. They are gathered first because closing one inside
            // the loop could remove the map element the loop stands on.
            std::vector<std::pair<std::int32_t, std::int32_t>> stale;
            for (const auto& [host, entry] : m_openSubInterfaces)
                if (std::find(marked.begin(), marked.end(), host) == marked.end())
                    stale.emplace_back(host, entry.interfaceId);
            for (const auto& [host, id] : stale) closeSubInterface(host, id, true);
            // The list replaces all former flags, so the table is emptied first; this also frees
            // room under the cap of setServerFlagRange.
            m_serverFlags.clear();
            // No count is sent: ranges follow until the body ends. Unlike type 47, 65535 is not
            // turned into -1 here.
            while (body.position() < body.capacity()) {
                const std::int32_t component = body.readInt();
                const std::int32_t first = body.readUnsignedShort();
                const std::int32_t last = body.readUnsignedShort();
                const std::int32_t flags = body.readInt();
                if (body.hasOverrun()) return true;
                if (last >= first) setServerFlagRange(component, first, last, flags);
            }
            return true;
        }
        case 61: {
            const std::int32_t subType = body.readUnsignedByteNeg();
            const std::int32_t component = body.readInt();
            const std::int32_t interfaceId = body.readUnsignedShortLE();
            if (body.hasOverrun()) return true;
            // Whatever the host shows is closed first, even the same interface, so it opens
            // afresh. The last argument is false when the same interface comes back.
            if (const SubInterface* open = findSubInterface(component))
                closeSubInterface(component, open->interfaceId, open->interfaceId != interfaceId);
            (void)openSubInterface(component, interfaceId, subType);
            return true;
        }
        case 64: {
            const std::int32_t component = body.readInt();
            if (body.hasOverrun()) return true;
            if (const SubInterface* open = findSubInterface(component))
                closeSubInterface(component, open->interfaceId, true);
            // Done whether or not the component had a sub-interface open.
            if (m_pendingDialog) {
                updates.markForRedraw(*m_pendingDialog);
                m_pendingDialog.reset();
            }
            return true;
        }
        // Moves an open sub-interface from one host to another without closing and reopening it;
        // whatever the destination held is closed first.
        case 55: {
            const std::int32_t from = body.readIntLE();
            const std::int32_t to = body.readIntIME();
            if (body.hasOverrun()) return true;
            const SubInterface* source = findSubInterface(from);
            const std::int32_t moved = source != nullptr ? source->interfaceId : -1;
            if (const SubInterface* target = findSubInterface(to))
                closeSubInterface(to, target->interfaceId,
                                  target->interfaceId != moved || source == nullptr);
            // Looked up again because closing the destination may have changed the table since
            // source was read, so source must not be used here.
            if (const SubInterface* stillThere = findSubInterface(from)) {
                // Copied out before the erase, which destroys the element the pointer refers to.
                const SubInterface entry = *stillThere;
                m_openSubInterfaces.erase(from);
                m_openSubInterfaces[to] = entry;
            }
            if (Component* c = getComponent(from).get()) updates.markForRedraw(*c);
            if (Component* c = getComponent(to).get()) {
                // Both hosts are redrawn, but only the destination lays out its children, since it
                // now holds the moved interface.
                updates.markForRedraw(*c);
                updates.layoutChildren(*c);
            }
            if (m_rootInterface != -1) fireTreeListeners(m_rootInterface, RootLayoutKind);
            return true;
        }
        case 39:
            if (m_rootInterface != -1) fireTreeListeners(m_rootInterface, RootRefreshKind);
            return true;
        case 47: {
            const std::int32_t component = body.readInt();
            const std::int32_t flags = body.readIntLE();
            // Both ends may be -1: 65535 to 65535 sets the single child -1, and 65535 to 3 sets -1
            // through 3, five entries. A range from 0 to 65535 becomes 0 to -1 and is ignored.
            const std::int32_t first = noneFor65535(body.readUnsignedShortAdd128());
            const std::int32_t last = noneFor65535(body.readUnsignedShortLEAdd128());
            if (body.hasOverrun()) return true;
            if (last >= first) setServerFlagRange(component, first, last, flags);
            return true;
        }
        case 106: {
            const bool hidden = body.readUnsignedByteAdd128() == 1;
            const std::int32_t id = body.readInt();
            if (body.hasOverrun()) return true;
            // Only a real change marks a redraw, so a repeated packet costs nothing; the text and
            // colour packets below work the same way.
            if (Component* c = getComponent(id).get(); c != nullptr && c->hidden != hidden) {
                c->hidden = hidden;
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 98: {
            std::string text = body.readString();
            const std::int32_t id = body.readIntIME();
            if (body.hasOverrun()) return true;
            if (Component* c = getComponent(id).get(); c != nullptr && c->text != text) {
                c->text = std::move(text);
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 8: {
            // Widened before the comparison, because the component stores the 24-bit form.
            const std::int32_t colour = colourFrom15Bit(body.readUnsignedShortLE());
            const std::int32_t id = body.readIntLE();
            if (body.hasOverrun()) return true;
            if (Component* c = getComponent(id).get(); c != nullptr && c->colour != colour) {
                c->colour = colour;
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 92: {
            const std::int32_t id = body.readIntLE();
            // The cast restores the sign, so 65535 means -1 and a component can sit left of or
            // above its parent's origin.
            const std::int32_t x = static_cast<std::int16_t>(body.readUnsignedShortLEAdd128());
            const std::int32_t y = static_cast<std::int16_t>(body.readUnsignedShort());
            if (body.hasOverrun()) return true;
            const ComponentHandle handle = getComponent(id);
            Component* c = handle.get();
            if (c == nullptr) return true;
            // The modes are compared too: a component placed by another mode must be laid out
            // again even if its raw numbers already match.
            if (c->rawX != x || c->rawY != y || c->xMode != 0 || c->yMode != 0) {
                c->rawX = x;
                c->rawY = y;
                c->xMode = 0;
                c->yMode = 0;
                updates.markForRedraw(*c);
                // The new raw position takes effect only through layout, and a layer's children
                // are laid out after the layer itself.
                layoutComponent(handle);
                if (c->type == Component::TypeLayer) updates.layoutChildren(*c);
            }
            return true;
        }
        case 48: {
            const std::int32_t id = body.readIntIME();
            const std::int32_t scroll = body.readUnsignedShortAdd128();
            if (body.hasOverrun()) return true;
            Component* c = getComponent(id).get();
            if (c == nullptr || c->type != Component::TypeLayer) return true;
            // Keeps the scroll within the content: height 500 in a view of 200 turns a request for
            // 400 into 300. Content shorter than the view gives 0, because max is applied last.
            const std::int32_t clamped = std::max(0, std::min(scroll, c->scrollHeight - c->height));
            if (clamped != c->scrollY) {
                c->scrollY = clamped;
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 19: {
            const std::int32_t id = body.readInt();
            const std::int32_t model = body.readUnsignedShortAdd128();
            if (!body.hasOverrun()) setComponentModel(id, ModelKindModel, model);
            return true;
        }
        case 57: {
            const std::int32_t model = body.readUnsignedShortLEAdd128();
            const std::int32_t id = body.readIntIME();
            if (!body.hasOverrun()) setComponentModel(id, ModelKindNpcHead, model);
            return true;
        }
        case 18: {
            const std::int32_t model = body.readUnsignedShortLE();
            const std::int32_t id = body.readInt();
            if (!body.hasOverrun()) setComponentModel(id, ModelKindPlayerHead, model);
            return true;
        }
        case 53: {
            const std::int32_t id = body.readIntIME();
            if (body.hasOverrun()) return true;
            if (Component* c = getComponent(id).get()) {
                c->modelType = ModelKindPlayer;
                // The model id is the local player's appearance hash at this moment, not a number
                // from the packet.
                c->modelId = localAppearanceHash();
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 60: {
            const std::int32_t id = body.readIntME();
            const std::int32_t sequence = static_cast<std::int16_t>(body.readUnsignedShortAdd128());
            if (body.hasOverrun()) return true;
            Component* c = getComponent(id).get();
            // Repeating the running sequence does not restart it. A value of -1, sent as 65535,
            // resets the frame counters even if it was already set.
            if (c != nullptr && (c->sequenceId != sequence || sequence == -1)) {
                c->sequenceId = sequence;
                c->animFrame = 0;
                c->animFrameCycle = 0;
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 74: {
            const std::int32_t rotationX = body.readUnsignedShort();
            const std::int32_t zoom = body.readUnsignedShort();
            const std::int32_t id = body.readIntME();
            const std::int32_t rotationY = body.readUnsignedShortLE();
            if (body.hasOverrun()) return true;
            Component* c = getComponent(id).get();
            if (c != nullptr && (c->modelAngleX != rotationX || c->modelAngleY != rotationY ||
                                 c->modelZoom != zoom)) {
                c->modelAngleX = rotationX;
                c->modelAngleY = rotationY;
                c->modelZoom = zoom;
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 38: {
            const std::int32_t ySpeed = body.readUnsignedShortLE();
            const std::int32_t xSpeed = body.readUnsignedShortAdd128();
            const std::int32_t id = body.readInt();
            if (body.hasOverrun()) return true;
            if (Component* c = getComponent(id).get())
                c->modelRotationSpeed =
                    static_cast<std::int32_t>((static_cast<std::uint32_t>(xSpeed) << 16) +
                                              static_cast<std::uint32_t>(ySpeed));
            return true;
        }
        case 105:
            readComponentObject(body);
            return true;
        case 85: {
            const std::int32_t id = body.readIntIME();
            if (body.hasOverrun()) return true;
            if (Component* c = getComponent(id).get()) {
                // Zeroes the contents and keeps the arrays' length, so the number of slots stays
                // the same.
                std::fill(c->slotObjects.begin(), c->slotObjects.end(), 0);
                std::fill(c->slotCounts.begin(), c->slotCounts.end(), 0);
                updates.markForRedraw(*c);
            }
            return true;
        }
        case 54: {
            std::string text = body.readString();
            const std::int32_t slot = body.readUnsignedByteAdd128();
            const std::int32_t flag = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            // Slots count from 1 on the wire and from 0 in the array; this check must stay ahead
            // of the index below.
            if (slot < 1 || slot > ServerValueState::PlayerOptionSlots) return true;
            PlayerOption& option =
                m_serverValueState->playerOptions[static_cast<std::size_t>(slot - 1)];
            // The word null clears the option. The text may be moved from here, so later lines
            // must read option.text instead.
            option.text = text == "null" ? std::string() : std::move(text);
            option.lowered = flag == 0;
            // The menu offers it on players from now on.
            if (MiniMenu* const menu = miniMenu())
                menu->setPlayerOption(slot, option.text, option.lowered);
            return true;
        }
        default:
            return false;
    }
}

// Puts an object on a component. What count means depends on the format: a quantity for new-format
// components, a zoom divisor for the others.
void Client::readComponentObject(Buffer& body) {
    const std::int32_t id = body.readIntIME();
    const std::int32_t count = body.readIntME();
    const std::int32_t object = noneFor65535(body.readUnsignedShort());
    if (body.hasOverrun()) return;
    Component* c = getComponent(id).get();
    if (c == nullptr) return;
    // Without a type the angles and zoom keep their former values, while the object id is still
    // stored.
    const std::shared_ptr<const ObjType> type = object != -1 ? getObjType(object) : nullptr;
    if (c->newFormat) {
        c->objectId = object;
        c->objectQuantity = count;
        if (type) {
            c->modelAngleX = type->m_xan2d;
            c->modelAngleY = type->m_yan2d;
            c->modelAngleZ = type->m_zan2d;
            c->modelOffsetX = type->m_offsetX2d;
            c->modelOffsetY = type->m_offsetY2d;
            // Scales the object's zoom to the width: zoom 2000 at width 64 gives 2000 * 32 / 64 =
            // 1000. The base width comes first, then the raw width; the checks also keep a zero
            // width out of the division.
            if (c->modelBaseWidth > 0)
                c->modelZoom = type->m_zoom2d * 32 / c->modelBaseWidth;
            else if (c->rawWidth > 0)
                c->modelZoom = type->m_zoom2d * 32 / c->rawWidth;
            else
                c->modelZoom = type->m_zoom2d;
        }
        m_interfaceUpdates->markForRedraw(*c);
        return;
    }
    if (object == -1) {
        c->modelType = ModelKindNone;
        return;
    }
    c->modelType = ModelKindObject;
    c->modelId = object;
    // Here count scales the zoom as a percentage: zoom 2000 with count 200 gives 1000, and 100
    // leaves it unchanged. The product is taken in 64 bits so that it cannot overflow.
    if (type) {
        c->modelAngleX = type->m_xan2d;
        c->modelAngleY = type->m_yan2d;
        // A count of 0 would divide by zero: the zoom stays.
        if (count != 0)
            c->modelZoom = static_cast<std::int32_t>(std::int64_t{type->m_zoom2d} * 100 / count);
    }
    m_interfaceUpdates->markForRedraw(*c);
}

}  // namespace mrth::tarnwick
