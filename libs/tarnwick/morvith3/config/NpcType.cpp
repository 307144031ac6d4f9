/*
 * Decodes character definitions from their opcodes and answers questions that depend on the
 * decoded lists, above all which definition a multi-character currently shows. Target ids come
 * from m_transforms and are turned into definitions through getNpcType, which asks one shared
 * store. The store and the model holder are function-local statics, and setNpcTypeArchives gives
 * each its archive.
 */
#include "tarnwick/morvith3/config/NpcType.h"

#include <bit>

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t NpcTypeCapacity = 64;
constexpr std::uint32_t NpcTypeBuckets = 61;

// The length of the array fixes the payload: N values of two bytes, stored in array order.
template <std::size_t N>
void readSequences(Buffer& buffer, std::array<std::int32_t, N>& sequences) {
    for (auto& sequence : sequences) sequence = buffer.readUnsignedShort();
}

// Opcode 102: one slot per bit up to the mask's highest set bit.
bool readHeadIcons(Buffer& buffer, NpcType& npc) {
    const auto mask = static_cast<std::uint32_t>(buffer.readUnsignedByte());
    if (buffer.hasOverrun()) return false;
    // Mask 5 (binary 101) has bit width 3, so slots 0 to 2 exist and slot 1 stays at -1. Mask 0
    // leaves both lists empty, and a one-byte mask gives at most 8 slots.
    const auto slots = static_cast<std::size_t>(std::bit_width(mask));
    npc.m_headIconArchiveIds.assign(slots, -1);
    npc.m_headIconSpriteIndexes.assign(slots, -1);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        // A clear bit has no bytes in the record, so nothing may be read for it.
        if ((mask & (1u << slot)) == 0) continue;
        npc.m_headIconArchiveIds[slot] = buffer.readSmartInt();
        // One byte, or two from 0x8000 up; both count from -1.
        npc.m_headIconSpriteIndexes[slot] = buffer.readUnsignedSmart() - 1;
    }
    return true;
}

}  // namespace

// Cases that break report true; only those returning a helper's result can report false.
bool NpcType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            return readShortList(buffer, m_modelIds);
        case 2:
            m_name = buffer.readString();
            break;
        case 12:
            m_size = buffer.readUnsignedByte();
            break;
        case 13:
            m_standSequence = buffer.readUnsignedShort();
            break;
        case 14:
            // Sets the first entry alone, while opcode 17 sets the whole array; if a record has
            // both, the later one decides entry 0. Opcodes 114 and 115, and 116 and 117, pair up
            // the same way.
            m_walkSequences[0] = buffer.readUnsignedShort();
            break;
        case 15:
            m_turnSequences[0] = buffer.readUnsignedShort();
            break;
        case 16:
            m_turnSequences[1] = buffer.readUnsignedShort();
            break;
        case 17:
            readSequences(buffer, m_walkSequences);
            break;
        case 18:
            m_category = buffer.readUnsignedShort();
            break;
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
            // Opcode 30 fills entry 0 and opcode 34 entry 4.
            m_actions[static_cast<std::size_t>(opcode - 30)] = readOptionText(buffer);
            break;
        case 40:
            return readReplacementPairs(buffer, m_recolourFrom, m_recolourTo);
        case 41:
            return readReplacementPairs(buffer, m_retextureFrom, m_retextureTo);
        case 60:
            return readShortList(buffer, m_headModelIds);
        case 93:
            m_showOnMinimap = false;
            break;
        case 95:
            m_combatLevel = buffer.readUnsignedShort();
            break;
        case 97:
            m_widthScale = buffer.readUnsignedShort();
            break;
        case 98:
            m_heightScale = buffer.readUnsignedShort();
            break;
        case 99:
            m_renderPriority = true;
            break;
        case 100:
            m_ambient = readSignedByte(buffer);
            break;
        case 101:
            // Stored at five times the value read, so 7 becomes 35; the ambient value above is
            // stored as read.
            m_contrast = readSignedByte(buffer) * 5;
            break;
        case 102:
            return readHeadIcons(buffer, *this);
        case 103:
            m_turnSpeed = buffer.readUnsignedShort();
            break;
        case 106:
            // Shares m_transforms with opcode 118. No default is read here, so the last entry of
            // the list becomes -1.
            return m_transforms.decode(buffer, MultiTarget::Default::None);
        case 107:
            m_interactable = false;
            break;
        case 109:
            m_flag109 = false;
            break;
        case 111:
            m_follower = true;
            break;
        case 114:
            m_runSequences[0] = buffer.readUnsignedShort();
            break;
        case 115:
            readSequences(buffer, m_runSequences);
            break;
        case 116:
            m_altSequences[0] = buffer.readUnsignedShort();
            break;
        case 117:
            readSequences(buffer, m_altSequences);
            break;
        case 118:
            return m_transforms.decode(buffer, MultiTarget::Default::Read);
        case 249:
            return m_params.decode(buffer);
        default:
            break;
    }
    return true;
}

// Empty when there are no transforms or the selected target is -1, where resolveMultiNpc returns
// this definition instead.
std::shared_ptr<const NpcType> NpcType::getMultiNpc() const {
    return targetDefinition(m_transforms.target(), &getNpcType);
}

// Falling back to this definition goes through shared_from_this, so the object must already be
// owned by a shared_ptr.
std::shared_ptr<const NpcType> NpcType::resolveMultiNpc() const {
    return resolveTarget(*this, m_transforms.target(), &getNpcType);
}

// Takes the index from the caller instead of the variables; one outside the targets selects the
// default, as in targetAt.
std::shared_ptr<const NpcType> NpcType::resolveMultiNpcAt(std::int32_t index) const {
    return resolveTarget(*this, m_transforms.targetAt(index), &getNpcType);
}

// A definition without transforms always counts as visible; one with transforms is hidden while
// its selected target is -1.
bool NpcType::isTransformVisible() const {
    return m_transforms.empty() || m_transforms.target() != -1;
}

std::int32_t NpcType::getHeadIconArchive(std::int32_t slot) const {
    // The list ends at the highest icon the record named, so the bound is its size and not a fixed
    // 8: after mask 5, slot 3 already gives -1.
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_headIconArchiveIds.size()) return -1;
    return m_headIconArchiveIds[static_cast<std::size_t>(slot)];
}

DefinitionStore<NpcType>& npcTypeStore() {
    static DefinitionStore<NpcType> store(ConfigGroups::Npc, NpcTypeCapacity, NpcTypeBuckets);
    return store;
}

std::shared_ptr<const NpcType> getNpcType(std::int32_t id) {
    return npcTypeStore().get(id);
}

// One holder for the whole program, created on the first call; setNpcTypeArchives changes it in
// place, so references to it stay valid.
NpcModels& npcModels() {
    static NpcModels models;
    return models;
}

void setNpcTypeArchives(Archive* config, Archive* models) {
    npcTypeStore().setArchive(config);
    npcModels().m_archive = models;
    // Entries made with the previous model archive must not outlive the switch to the new one.
    npcModels().m_lit.clear();
}

}  // namespace mrth::tarnwick
