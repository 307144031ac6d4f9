/*
 * Decodes a player's appearance block and turns the result into movement sequences, relations and
 * a drawable model. decodeAppearance fills the appearance and the sequence ids; until it has
 * succeeded once, getModel returns nothing and getSize gives 1. It also marks the friend, channel
 * and clan answers unknown, and the three query methods work them out again on the next call and
 * keep them. Path steps are queued while both ends lie in the region; otherwise the player is
 * placed directly.
 */
#include "tarnwick/morvith3/world/Player.h"

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ObjTypeCustomisation.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/SocialModels.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityModelMerge.h"

namespace mrth::tarnwick {
namespace {

bool inRegion(std::int32_t value) {
    return value >= 0 && value < Actor::RegionTiles;
}

}  // namespace

bool Player::isBusy(std::int32_t cycle, std::int32_t hintIndex) const {
    return hasOverlay(cycle) || hintIndex == m_index || m_headIconA != -1 || m_headIconB != -1;
}

void Player::addPathStep(std::int32_t x, std::int32_t y, std::int8_t speedKind, Client* client) {
    cutSequenceForStep();
    resetFacing();
    if (inRegion(x) && inRegion(y) && inRegion(m_pathX[0]) && inRegion(m_pathY[0])) {
        // Runs before the destination is pushed, so that steps the client adds come ahead of it on
        // the path.
        if (speedKind == SpeedRun && client != nullptr) client->addRunPathSteps(*this, x, y);
        pushPathStep(x, y, speedKind);
        return;
    }
    teleport(x, y);
}

void Player::teleport(std::int32_t x, std::int32_t y) {
    m_pathLength = 0;
    m_stallCycles = 0;
    m_sequenceStepsPending = 0;
    m_pathX[0] = x;
    m_pathY[0] = y;
    const std::int32_t size = getSize();
    // The centre of the footprint, at 128 units a tile: x 10 with size 1 gives 21 * 64 = 1344, and
    // with size 2 gives 22 * 64 = 1408.
    m_fineX = (2 * x + size) * 64;
    m_fineY = (2 * y + size) * 64;
}

bool Player::isFriend(const FriendList& friends) const {
    if (m_friendState == SocialUnknown) {
        // A listed friend whose world is 0 counts as no. The answer is kept until the state is set
        // back to unknown, so a change in the list is not seen before that.
        const FriendEntry* const entry = friends.find(m_name);
        m_friendState = entry != nullptr && entry->world > 0 ? SocialYes : SocialNo;
    }
    return m_friendState == SocialYes;
}

bool Player::isFriendChannelMember(const FriendChannel* channel) const {
    if (m_friendChannelState == SocialUnknown) {
        // A null channel or an empty display name is also remembered as no.
        const bool member =
            channel != nullptr && !m_name.displayText().empty() && channel->contains(m_name);
        m_friendChannelState = member ? SocialYes : SocialNo;
    }
    return m_friendChannelState == SocialYes;
}

std::int32_t Player::getSize() const {
    if (!m_appearance || m_appearance->m_npcTransformId == -1) return 1;
    return getNpcType(m_appearance->m_npcTransformId)->m_size;
}

namespace {

// Skips an override record for a slot without an item: its values have no
// item to change.
void skipItemOverride(Buffer& block) {
    const std::int32_t flags = block.readUnsignedByte();
    for (const std::int32_t bit : {1, 2}) {
        if ((flags & bit) == 0) continue;
        const std::int32_t indices = block.readUnsignedByte();
        // Each half of the byte is an index, with 15 for none, and a two-byte value follows for
        // each one present: 0xF1 is followed by one value, 0x21 by two.
        if ((indices & 0xF) != 15) (void)block.readUnsignedShort();
        if ((indices >> 4) != 15) (void)block.readUnsignedShort();
    }
}

}  // namespace

// Reads the whole block into locals and assigns members after the overrun check, so a short block
// returns false and leaves the player as it was.
bool Player::decodeAppearance(Buffer& block, const AppearanceContext& context) {
    block.setPosition(0);
    block.clearOverrun();
    const std::int32_t bodyType = block.readUnsignedByte();
    const std::int32_t headIconA = static_cast<std::int8_t>(block.readUnsignedByte());
    const std::int32_t headIconB = static_cast<std::int8_t>(block.readUnsignedByte());
    PlayerAppearance::Slots slots{};
    std::int32_t npcTransformId = -1;
    for (std::size_t slot = 0; slot < PlayerAppearance::SlotCount; ++slot) {
        const std::int32_t first = block.readUnsignedByte();
        // An empty slot is a single zero byte; a filled one takes two, as 2 then 5 give 517.
        if (first == 0) continue;
        const std::int32_t value = first << 8 | block.readUnsignedByte();
        // The remaining slots are absent from the block in this case and stay 0.
        if (slot == 0 && value == 0xFFFF) {
            npcTransformId = block.readUnsignedShort();
            break;
        }
        slots[slot] = value;
    }
    PlayerAppearance::Colours colours{};
    for (std::size_t i = 0; i < PlayerAppearance::ColourCount; ++i) {
        const std::int32_t colour = block.readUnsignedByte();
        colours[i] =
            static_cast<std::size_t>(colour) < PlayerAppearance::palette(i).size() ? colour : 0;
    }
    std::array<std::int32_t, 7> sequences{};
    for (std::int32_t& sequence : sequences) {
        const std::int32_t id = block.readUnsignedShort();
        sequence = id == 0xFFFF ? -1 : id;
    }
    std::string name = block.readString();
    const std::int32_t combatLevel = block.readUnsignedByte();
    const std::int32_t skillLevel = block.readUnsignedShort();
    const bool hidden = block.readUnsignedByte() == 1;
    const std::int32_t overrideWord = block.readUnsignedShort();
    PlayerAppearance::ItemOverrides overrides;
    // Bit 15 is not a slot; it is passed to the appearance as a flag of its own.
    if ((overrideWord & 0x7FFF) != 0) overrides.resize(PlayerAppearance::SlotCount);
    // Stops on overrun so that item records are not built from beyond the block.
    for (std::size_t slot = 0; slot < PlayerAppearance::SlotCount && !block.hasOverrun(); ++slot) {
        // Slots run down from bit 12: slot 0 is 0x1000 and slot 3 is 0x200.
        if ((overrideWord & (1 << (12 - slot))) == 0) continue;
        if (slots[slot] >= PlayerAppearance::ItemBase) {
            overrides[slot] =
                decodeObjTypeCustomisation(slots[slot] - PlayerAppearance::ItemBase, block);
        } else {
            // The record is still in the block and must be consumed, or the texts after it would
            // be read from the wrong place.
            skipItemOverride(block);
        }
    }
    std::string namePrefix = block.readString();
    std::string nameSuffix = block.readString();
    std::string levelSuffix = block.readString();
    const std::int32_t extraByte = block.readUnsignedByte();
    if (block.hasOverrun()) return false;

    m_teamId = 0;
    for (const std::int32_t slot : slots) {
        if (slot < PlayerAppearance::ItemBase) continue;
        const std::int32_t team = getObjType(slot - PlayerAppearance::ItemBase)->m_playerGroup;
        // The last slot with a nonzero team wins: 3, 0, 5 gives 5.
        if (team != 0) m_teamId = team;
    }
    m_headIconA = headIconA;
    m_headIconB = headIconB;
    m_standAnim = sequences[0];
    // One sequence serves both turning directions, so seven ids fill eight members.
    m_turnLeftAnim = sequences[1];
    m_turnRightAnim = sequences[1];
    m_walkAnim = sequences[2];
    m_walkBackAnim = sequences[3];
    m_walkLeftAnim = sequences[4];
    m_walkRightAnim = sequences[5];
    m_runAnim = sequences[6];
    m_name = PlayerName::fromString(std::move(name), context.nameKind);
    m_combatLevel = combatLevel;
    m_skillLevel = skillLevel;
    m_namePrefix = std::move(namePrefix);
    m_nameSuffix = std::move(nameSuffix);
    m_levelSuffix = std::move(levelSuffix);
    m_hidden = hidden && !context.clearsHidden;
    m_friendState = SocialUnknown;
    m_friendChannelState = SocialUnknown;
    m_clanState = SocialUnknown;
    if (!m_appearance) m_appearance = std::make_shared<PlayerAppearance>();
    m_appearance->set(slots, std::move(overrides), (overrideWord & 0x8000) != 0, colours, bodyType,
                      npcTransformId, extraByte);
    return true;
}

bool Player::isClanMate(const SocialModels& models) const {
    // The clan slot whose members are not the player's clan mates.
    constexpr std::int32_t NotMatesSlot = 2;
    if (m_clanState == SocialUnknown) {
        // Set first, so that finding no member is remembered as well.
        m_clanState = SocialNo;
        for (std::int32_t slot = 0; slot < SocialModels::ClanSlotCount; ++slot) {
            const std::shared_ptr<ClanChannel> channel = models.clanChannel(slot);
            if (slot != NotMatesSlot && channel && channel->findMember(m_name.displayText()) != -1)
                m_clanState = SocialYes;
        }
    }
    return m_clanState == SocialYes;
}

std::shared_ptr<Model> Player::getModel(std::int32_t cycle) {
    if (!m_appearance) return nullptr;
    std::shared_ptr<const SeqType> action;
    if (m_sequence != -1 && m_sequenceDelay == 0) action = getSeqType(m_sequence);
    std::shared_ptr<const SeqType> movement;
    // In low detail the movement sequence, the spot animation and the location model are left out.
    if (m_movementAnim != -1 && !(m_movementAnim == m_standAnim && action) && !m_lowDetail)
        movement = getSeqType(m_movementAnim);
    std::shared_ptr<Model> model =
        m_appearance->getModel(action.get(), m_sequenceFrame, movement.get(), m_movementFrame);
    if (!model) return nullptr;
    model->calculateBoundsCylinder();
    m_lastModelHeight = model->m_modelHeight;
    // Taken before the merges, so the colour override is told the body's own face count.
    const std::int32_t faceCount = model->m_faceCount;
    if (!m_lowDetail) {
        if (m_spotAnim != -1 && m_spotAnimFrame != -1) {
            model =
                mergeSpotAnimation(std::move(model), m_spotAnim, m_spotAnimFrame, m_spotAnimHeight);
        }
        // Merged from the start cycle up to but not including the end: 100 and 150 give 100 to
        // 149, and from 150 on the model is released.
        if (m_locModel && cycle >= m_locModelEndCycle) {
            m_locModel.reset();
        } else if (m_locModel && cycle >= m_locModelStartCycle) {
            model = mergeLocationModel(*model, *m_locModel, m_locModelX - m_fineX,
                                       m_locModelHeight - m_groundHeight, m_locModelY - m_fineY,
                                       m_targetOrientation);
        }
    }
    model->m_boxMargin = 1;
    applyColourOverride(*model, cycle, faceCount);
    return model;
}

}  // namespace mrth::tarnwick
