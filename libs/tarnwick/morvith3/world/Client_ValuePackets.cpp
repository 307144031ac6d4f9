// Server packets for inventories, player variables, stats, timers, chat
// settings, client scripts and typed variables.
#include <algorithm>

#include "core/LogManager.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/world/ClientSocialServices.h"
#include "tarnwick/morvith3/world/SocialServices.h"

namespace mrth::tarnwick {
namespace {

// Decodes server value packets into the client's stores and records what changed in the rings and
// stamps of m_serverValueState. handleValuePacket picks the layout by packet type and passes types
// it does not know to the chat and component handlers. Typed values take a longer path:
// readTypedValue stores a value at once or, while its definition is pending, queues the packet's
// bytes, and beginLoggedInCycle retries that queue. Both routes end in storeTypedValue, and the
// queue keeps values of one id in arrival order.
constexpr std::int32_t SeparateInventoryKey = -70000;
constexpr std::int32_t SeparateInventoryBit = 0x8000;
constexpr std::int32_t LongCountMarker = 255;
constexpr std::int32_t CountdownCyclesPerTick = 30;

// Only logs: the packet has been read and still counts as handled.
void logIgnoredId(const char* what, std::int32_t type, std::int32_t id) {
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "Packet %d: %s %d outside its table, ignored", type, what, id);
}

bool varpInRange(std::int32_t id) {
    return id >= 0 && id < VarpSlots;
}

}  // namespace

// Null is allowed; readTypedValue and beginLoggedInCycle both test for it.
void Client::setTypedVarDefinitions(std::unique_ptr<TypedVarDefinitions> definitions) {
    m_typedVarDefinitions = std::move(definitions);
}

void Client::setSocialServices(std::unique_ptr<SocialServices> services) {
    // Null selects the client's own services, so m_socialServices is not left empty.
    m_socialServices = services ? std::move(services)
                                : std::make_unique<ClientSocialServices>(m_hiscoreLookup,
                                                                         m_socialModels);
}

// Starts at 1 and adds a level for each threshold reached, stopping at the first one missed, which
// relies on rising thresholds. Reaching thresholds 0 and 1 but not 2 gives level 3; with 98
// thresholds the highest result is 99.
std::int32_t Client::baseLevelForExperience(std::int32_t experience) {
    std::int32_t level = 1;
    for (std::int32_t k = 0; k < 98 && experience >= experienceForLevel(k); ++k) ++level;
    return level;
}

// Returns true when the type is known, even if the body was cut short or its id ignored. A read
// past the end sets the buffer's overrun mark, which is tested before the values read are used.
bool Client::handleValuePacket(std::int32_t type, Buffer& body, bool& more) {
    more = true;
    switch (type) {
        case 9:
        case 33: {
            const std::int32_t key = body.readInt();
            std::int32_t inventory = body.readUnsignedShort();
            if (body.hasOverrun()) return true;
            // Key -70001 with inventory 93 gives 32861, apart from the ordinary 93; key -70000
            // itself adds nothing.
            if (key < SeparateInventoryKey) inventory += SeparateInventoryBit;
            Component* shown = nullptr;
            // A negative key names no component, so only the store is updated.
            if (key >= 0) shown = getComponent(key).get();
            // Slots below the component's count show what the store holds.
            const auto showInSlot = [shown](std::int32_t slot, std::int32_t object,
                                            std::int32_t count) {
                if (shown == nullptr || slot < 0) return;
                const auto index = static_cast<std::size_t>(slot);
                if (index >= shown->slotObjects.size() || index >= shown->slotCounts.size()) return;
                shown->slotObjects[index] = object;
                shown->slotCounts[index] = count;
            };
            // Type 9 replaces the whole inventory, so everything is cleared first and slots beyond
            // those sent stay empty. Type 33 changes only the slots it names.
            if (type == 9) {
                if (shown != nullptr) {
                    std::fill(shown->slotObjects.begin(), shown->slotObjects.end(), 0);
                    std::fill(shown->slotCounts.begin(), shown->slotCounts.end(), 0);
                }
                m_inventories->clearInventory(inventory);
                const std::int32_t slots = body.readUnsignedShort();
                for (std::int32_t j = 0; j < slots && !body.hasOverrun(); ++j) {
                    std::int32_t count = body.readUnsignedByte();
                    // One byte holds counts up to 254; 255 announces a four-byte count.
                    if (count == LongCountMarker) count = body.readIntLE();
                    const std::int32_t object = body.readUnsignedShortLE();
                    // A slot that was cut short is not stored, but the slots before it remain.
                    if (body.hasOverrun()) break;
                    // Objects are sent one higher so that 0 can mean empty: 501 is stored as 500
                    // and 0 as -1. The component's slot keeps the number as sent.
                    m_inventories->setInventorySlot(inventory, j, object - 1, count);
                    showInSlot(j, object, count);
                }
            } else {
                // No slot count is sent here; entries run to the end of the body.
                while (body.position() < body.capacity() && !body.hasOverrun()) {
                    const std::int32_t slot = body.readUnsignedSmart();
                    const std::int32_t object = body.readUnsignedShort();
                    std::int32_t count = 0;
                    // An empty slot is sent without a count, so reading one would eat into the
                    // next entry.
                    if (object != 0) {
                        count = body.readUnsignedByte();
                        // The long count has a different byte order here than in type 9, so the
                        // two reads are not interchangeable.
                        if (count == LongCountMarker) count = body.readInt();
                    }
                    if (body.hasOverrun()) break;
                    m_inventories->setInventorySlot(inventory, slot, object - 1, count);
                    showInSlot(slot, object, count);
                }
            }
            if (shown != nullptr) m_interfaceUpdates->markForRedraw(*shown);
            invalidateOpenSubInterfaces();
            // The mask removes the separate inventory bit, so 32861 is announced as 93.
            m_serverValueState->inventoryRing.push(inventory & 0x7FFF);
            return true;
        }
        case 81: {
            const std::int32_t inventory = body.readUnsignedShort();
            if (body.hasOverrun()) return true;
            m_inventories->deleteInventory(inventory);
            m_serverValueState->inventoryRing.push(inventory & 0x7FFF);
            return true;
        }
        case 95:
        case 67: {
            std::int32_t id = 0;
            std::int32_t value = 0;
            if (type == 95) {
                id = body.readUnsignedShortAdd128();
                // The cast restores the sign: byte 200 becomes -56. Larger values need type 67.
                value = static_cast<std::int8_t>(body.readUnsignedByte());
            } else {
                id = body.readUnsignedShortLEAdd128();
                value = body.readIntME();
            }
            if (body.hasOverrun()) return true;
            if (!varpInRange(id)) {
                logIgnoredId("player variable", type, id);
                return true;
            }
            // The server's value is kept beside the client's own, which type 83 later uses to undo
            // local changes.
            m_serverValueState->serverVarps[static_cast<std::size_t>(id)] = value;
            writeVarp(id, value);
            applyVarpClientCode(id);
            m_serverValueState->varpRing.push(id);
            return true;
        }
        case 69: {
            resetPlayerVariables();
            invalidateOpenSubInterfaces();
            // No single id is named; the count moves on by the ring's full length instead.
            m_serverValueState->varpRing.count += ChangeRing::Slots;
            return true;
        }
        // Sets each player variable that differs back to the server's last value. Only those that
        // differ run their client code and enter the ring.
        case 83: {
            VarpArray& client = varps();
            for (std::int32_t id = 0; id < VarpSlots; ++id) {
                const auto index = static_cast<std::size_t>(id);
                const std::int32_t server = m_serverValueState->serverVarps[index];
                if (client[index] == server) continue;
                client[index] = server;
                applyVarpClientCode(id);
                m_serverValueState->varpRing.push(id);
            }
            return true;
        }
        case 78: {
            const std::int32_t stat = body.readUnsignedByteAdd128();
            const std::int32_t level = body.readUnsignedByteAdd128();
            const std::int32_t experience = body.readIntIME();
            if (body.hasOverrun()) return true;
            invalidateOpenSubInterfaces();
            // The stat is read as unsigned, so only the upper bound needs a test.
            if (stat >= SkillCount) {
                logIgnoredId("stat", type, stat);
                return true;
            }
            const auto index = static_cast<std::size_t>(stat);
            m_skillExperience[index] = experience;
            m_skillLevels[index] = level;
            // The current level is sent, but the base level is worked out from the experience.
            m_skillBaseLevels[index] = baseLevelForExperience(experience);
            m_serverValueState->statRing.push(stat);
            return true;
        }
        case 4: {
            const std::int32_t value = body.readUnsignedShortLEAdd128();
            if (body.hasOverrun()) return true;
            // A value of 100 becomes 3000 cycles; the largest, 65535, gives 1966050 and still
            // fits.
            m_serverValueState->countdown = value * CountdownCyclesPerTick;
            m_serverValueState->miscStamp = m_interfaceCycle;
            return true;
        }
        case 56:
        case 27: {
            const std::int32_t raw = body.readUnsignedShort();
            if (body.hasOverrun()) return true;
            invalidateOpenSubInterfaces();
            // The same two bytes are read differently: 65535 stays 65535 for type 56 and becomes
            // -1 for type 27.
            if (type == 56)
                m_serverValueState->value56 = raw;
            else
                m_serverValueState->value27 = static_cast<std::int16_t>(raw);
            m_serverValueState->miscStamp = m_interfaceCycle;
            return true;
        }
        case 10: {
            const std::int32_t first = body.readUnsignedByteAdd128();
            const std::int32_t third = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            // Type 10 sets the first and third settings; the second arrives by itself in type 59.
            m_serverValueState->chatSettings[0] = first;
            m_serverValueState->chatSettings[2] = third;
            return true;
        }
        case 59: {
            const std::int32_t second = body.readUnsignedByte();
            if (body.hasOverrun()) return true;
            // Only 0 to 2 are kept; anything higher is stored as -1.
            m_serverValueState->chatSettings[1] = second < 3 ? second : -1;
            return true;
        }
        case 94:
            readRunScript(body);
            return true;
        case 75:
            if (!m_typedVars) m_typedVars = std::make_unique<TypedVarStore>();
            readTypedValue(body);
            return true;
        case 99:
            // Makes sure a store exists and leaves one already there untouched.
            if (!m_typedVars) m_typedVars = std::make_unique<TypedVarStore>();
            return true;
        case 104:
            // The waiting packets are dropped together with the values, or a later cycle would
            // store them into a new store.
            m_typedVars.reset();
            m_serverVars.clear();
            m_serverValueState->pendingTypedValues.clear();
            return true;
        default:
            // The component handler is asked only when the chat handler does not take the type.
            return handleChatPacket(type, body, more) || handleComponentPacket(type, body, more);
    }
}

// The signature has one letter per argument, 's' for text and otherwise an integer, and the
// arguments follow last first. For "si" the integer is read into args[2], then the text into
// args[1], and finally the integer for args[0].
void Client::readRunScript(Buffer& body) {
    const std::string signature = body.readString();
    if (body.hasOverrun()) return;
    ScriptEvent event;
    event.args.resize(signature.size() + 1);
    // Testing before the decrement lets the unsigned index reach 0 and stop, and an empty
    // signature skips the loop.
    for (std::size_t i = signature.size(); i-- > 0;) {
        if (signature[i] == 's')
            event.args[i + 1] = ScriptValue(body.readString());
        else
            event.args[i + 1] = ScriptValue(body.readInt());
    }
    event.args[0] = ScriptValue(body.readInt());
    // A packet cut short runs nothing, since its arguments would be incomplete.
    if (body.hasOverrun()) return;
    runScriptEvent(event);
}

// Keeps the value in the typed store and mirrors it in m_serverVars, as text if it has any and
// otherwise as an integer.
void Client::storeTypedValue(std::int32_t id, const TypedValue& value) {
    if (!m_typedVars) m_typedVars = std::make_unique<TypedVarStore>();
    m_typedVars->set(id, value);
    // A negative id gets no entry in m_serverVars, though it still enters the store and the ring.
    if (id < 0) {
    } else if (const ValueText* text = value.textValue())
        m_serverVars[id] = mrth::ScriptValue(text->view());
    else
        m_serverVars[id] = mrth::ScriptValue(m_typedVars->readInt(id));
    m_serverValueState->typedVarRing.push(id);
}

void Client::readTypedValue(Buffer& body) {
    if (!m_typedVarDefinitions) {
        // Nothing to read the value by: the packet names an id all the same.
        (void)body.readUnsignedShort();
        if (!body.hasOverrun()) storeTypedValue(-1, TypedValue());
        return;
    }
    // Remembered before reading, so that a packet which has to wait can be kept from its id
    // onwards.
    const std::uint64_t start = body.position();
    const TypedVarDefinitions::Result result = m_typedVarDefinitions->readValue(body);
    if (result.requestedId < 0) return;  // the id itself was cut short
    auto& pending = m_serverValueState->pendingTypedValues;
    const bool queuedBefore =
        std::any_of(pending.begin(), pending.end(),
                    [&result](const PendingTypedValue& p) { return p.id == result.requestedId; });
    if (queuedBefore || result.pending) {
        // The whole packet is kept until the definition arrives; a later
        // value for the same id waits behind it (what was read of it now is
        // read again then).
        PendingTypedValue kept;
        kept.id = result.requestedId;
        kept.bytes.assign(body.data() + start, body.data() + body.capacity());
        // The body is marked as fully read without error, because the attempt above may have run
        // past the end or stopped early.
        body.clearOverrun();
        body.setPosition(body.capacity());
        pending.push_back(std::move(kept));
        return;
    }
    // Tested only after the queueing case, where an overrun does not mean a bad packet.
    if (body.hasOverrun()) return;
    // The queue goes by requestedId, but the store uses the id the definitions returned.
    storeTypedValue(result.id, result.value);
}

// Retries the queued packets once definitions are set; a value that can now be read is stored and
// leaves the queue.
void Client::beginLoggedInCycle() {
    auto& pending = m_serverValueState->pendingTypedValues;
    if (pending.empty() || !m_typedVarDefinitions) return;
    // In arrival order; a value still waiting keeps later values of its id
    // behind it.
    std::vector<std::int32_t> waiting;
    // The loop header has no step because erase already returns the next entry.
    for (auto it = pending.begin(); it != pending.end();) {
        if (std::find(waiting.begin(), waiting.end(), it->id) != waiting.end()) {
            ++it;
            continue;
        }
        Buffer bytes(it->bytes.size());
        if (!it->bytes.empty()) bytes.appendBytes(it->bytes.data(), it->bytes.size());
        // Reading has to begin at the first copied byte, the packet's id.
        bytes.setPosition(0);
        const TypedVarDefinitions::Result result = m_typedVarDefinitions->readValue(bytes);
        if (result.pending) {
            waiting.push_back(it->id);
            ++it;
            continue;
        }
        if (!bytes.hasOverrun()) storeTypedValue(result.id, result.value);
        // Reached for a value cut short as well: it is dropped without being stored, since another
        // try would read the same bytes.
        it = pending.erase(it);
    }
}

}  // namespace mrth::tarnwick
