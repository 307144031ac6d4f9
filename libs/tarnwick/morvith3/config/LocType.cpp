/*
 * Turns location records into LocType definitions, picks the variant a location stands for, and
 * holds the store that getLocType reads from. decodeOpcode takes one opcode at a time and writes
 * its fields over the defaults; postProcess has to follow the last opcode, because it fills in
 * what the record left at -1. The low-memory flag is shared state that readModels consults while
 * decoding. setLocTypeArchives sets that flag, hands the config archive to the store and resets
 * the model caches used by the model builders.
 */
#include "tarnwick/morvith3/config/LocType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t LocTypeCapacity = 4096;
constexpr std::uint32_t LocTypeBuckets = 4027;

// Consulted only while a record is decoded, so a change leaves definitions that are already
// decoded as they are.
bool s_lowMemory = false;

// Opcodes 1 and 5. A second list is skipped (entryBytes each) unless the
// client runs in low memory; otherwise the list replaces the first.
bool readModels(Buffer& buffer, LocType& loc, bool withShapes) {
    const std::uint64_t entryBytes = withShapes ? 3 : 2;
    const std::uint64_t count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    if (buffer.hasOverrun()) return false;
    if (count == 0) return true;
    // Checked before skipping or allocating. With shapes, a count of 10 needs 30 bytes; 29
    // remaining bytes give 29 / 3 = 9, so the record is refused.
    if (count > buffer.remaining() / entryBytes) return false;
    // A first list with count 0 leaves the ids empty, so a later list still counts as the first.
    // The skip must move past all entries, or the next opcode would be read from the middle of the
    // list.
    if (!loc.m_modelIds.empty() && !s_lowMemory) {
        buffer.setPosition(buffer.position() + count * entryBytes);
        return true;
    }
    loc.m_modelIds.resize(count);
    // Clears shapes left by an earlier list: when opcode 5 replaces opcode 1, shapes end up empty.
    // Otherwise both lists have equal length, which the model builders rely on when they use a
    // shape's index for the ids.
    loc.m_modelShapes.assign(withShapes ? count : 0, 0);
    for (std::uint64_t i = 0; i < count; ++i) {
        loc.m_modelIds[i] = buffer.readUnsignedShort();
        if (withShapes) loc.m_modelShapes[i] = buffer.readUnsignedByte();
    }
    return true;
}

bool readAmbientSounds(Buffer& buffer, LocType& loc) {
    loc.m_ambientSoundValueA = buffer.readUnsignedShort();
    loc.m_ambientSoundValueB = buffer.readUnsignedShort();
    loc.m_ambientSoundRange = buffer.readUnsignedByte();
    return readShortList(buffer, loc.m_ambientSoundIds);
}

// Sound id 0 counts as a sound; -1 alone marks none.
bool hasOwnSound(const LocType& loc) {
    return loc.m_ambientSoundId != -1 || !loc.m_ambientSoundIds.empty();
}

}  // namespace

// False comes only from the list, replacement, transform and param readers; plain fields return
// true. Opcodes apply in record order, so a later one overwrites an earlier: 17 followed by 27
// ends with collision type 1 and projectiles still let through.
bool LocType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
        case 5:
            return readModels(buffer, *this, opcode == 1);
        case 2:
            m_name = buffer.readString();
            break;
        case 14:
            m_sizeX = buffer.readUnsignedByte();
            break;
        case 15:
            m_sizeY = buffer.readUnsignedByte();
            break;
        case 17:
            m_collisionType = 0;
            m_blocksProjectiles = false;
            break;
        case 18:
            m_blocksProjectiles = false;
            break;
        case 19:
            m_interactive = buffer.readUnsignedByte();
            break;
        case 21:
            m_contourGround = 0;
            break;
        case 22:
            m_unlitModel = true;
            break;
        case 23:
            m_occludes = true;
            break;
        case 24:
            m_animationId = readOptionalShort(buffer);
            break;
        case 27:
            m_collisionType = 1;
            break;
        case 28:
            m_decorOffset = buffer.readUnsignedByte();
            break;
        case 29:
            m_ambient = readSignedByte(buffer);
            break;
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
            // Opcode 30 fills slot 0 and opcode 34 slot 4, the last of the five.
            m_actions[static_cast<std::size_t>(opcode - 30)] = readOptionText(buffer);
            break;
        case 39:
            m_contrast = readSignedByte(buffer) * 5;
            break;
        case 40:
            return readReplacementPairs(buffer, m_recolourFrom, m_recolourTo);
        case 41:
            return readReplacementPairs(buffer, m_retextureFrom, m_retextureTo);
        case 61:
            m_category = buffer.readUnsignedShort();
            break;
        case 62:
            m_mirrored = true;
            break;
        case 64:
            m_castsShadow = false;
            break;
        case 65:
            m_modelSizeX = buffer.readUnsignedShort();
            break;
        case 66:
            m_modelHeight = buffer.readUnsignedShort();
            break;
        case 67:
            m_modelSizeY = buffer.readUnsignedShort();
            break;
        case 68:
            m_mapSceneId = buffer.readUnsignedShort();
            break;
        case 69:
            m_accessMask = buffer.readUnsignedByte();
            break;
        case 70:
            m_offsetX = buffer.readShort();
            break;
        case 71:
            m_offsetHeight = buffer.readShort();
            break;
        case 72:
            m_offsetY = buffer.readShort();
            break;
        case 73:
            m_flag73 = true;
            break;
        case 74:
            m_nonSolid = true;
            break;
        case 75:
            m_tagBit = buffer.readUnsignedByte();
            break;
        case 77:
            return m_transforms.decode(buffer, MultiTarget::Default::None);
        case 78:
            m_ambientSoundId = buffer.readUnsignedShort();
            m_ambientSoundRange = buffer.readUnsignedByte();
            break;
        case 79:
            return readAmbientSounds(buffer, *this);
        case 81:
            // A byte of 2 is stored as 512. A byte of 0 gives 0, which still bends the model to
            // the ground, since only -1 turns that off.
            m_contourGround = buffer.readUnsignedByte() * 256;
            break;
        case 82:
            m_mapElementId = buffer.readUnsignedShort();
            break;
        case 89:
            m_animationStartFlag = false;
            break;
        case 92:
            return m_transforms.decode(buffer, MultiTarget::Default::Read);
        case 249:
            return m_params.decode(buffer);
        default:
            break;
    }
    return true;
}

void LocType::postProcess() {
    if (m_interactive == -1) {
        // Only the first shape is examined: shapes 10, 0 make the location interactive, while 0,
        // 10 do so only if some action has text.
        bool interactive = !m_modelIds.empty() &&
                           (m_modelShapes.empty() || m_modelShapes.front() == CentrepieceShape);
        for (const std::string& action : m_actions) interactive = interactive || !action.empty();
        m_interactive = interactive ? 1 : 0;
    }
    // Opcode 17 leads to tag bit 0 here. A nonSolid location with the default collision type 2
    // gets tag bit 1, and its collision type drops to 0 only afterwards.
    if (m_tagBit == -1) m_tagBit = m_collisionType != 0 ? 1 : 0;
    // After the tag bit, which keeps the decoded collision type.
    if (m_nonSolid) {
        m_collisionType = 0;
        m_blocksProjectiles = false;
    }
}

std::shared_ptr<const LocType> LocType::getMultiLoc() const {
    return targetDefinition(m_transforms.target(), &getLocType);
}

std::shared_ptr<const LocType> LocType::resolveMultiLoc() const {
    return resolveTarget(*this, m_transforms.target(), &getLocType);
}

std::shared_ptr<const LocType> LocType::resolveMultiLocAt(std::int32_t index) const {
    return resolveTarget(*this, m_transforms.targetAt(index), &getLocType);
}

bool LocType::hasAmbientSound() const {
    // With transforms, this location's own sound is ignored and every listed target is checked,
    // not just the selected one. Targets are tested for their own sound without following their
    // transforms, so definitions that point at each other cannot cause endless recursion.
    if (m_transforms.empty()) return hasOwnSound(*this);
    for (const std::int32_t target : m_transforms.m_ids) {
        if (target != -1 && hasOwnSound(*getLocType(target))) return true;
    }
    return false;
}

DefinitionStore<LocType>& locTypeStore() {
    static DefinitionStore<LocType> store(ConfigGroups::Loc, LocTypeCapacity, LocTypeBuckets);
    return store;
}

std::shared_ptr<const LocType> getLocType(std::int32_t id) {
    return locTypeStore().get(id);
}

void setLocTypeArchives(Archive* config, Archive* models, bool lowMemory) {
    s_lowMemory = lowMemory;
    locTypeStore().setArchive(config);
    LocModels& built = locModels();
    built.m_archive = models;
    // The cache keys are made from ids and hold nothing of the archive, so entries kept here would
    // hand out models of the previous archive.
    built.m_data.clear();
    built.m_shaped.clear();
    built.m_lit.clear();
}

}  // namespace mrth::tarnwick
