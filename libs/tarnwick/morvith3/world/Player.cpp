#include "tarnwick/morvith3/world/Player.h"

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"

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
    m_fineX = (2 * x + size) * 64;
    m_fineY = (2 * y + size) * 64;
}

std::int32_t Player::getSize() const {
    if (!m_appearance || m_appearance->npcTransformId == -1) return 1;
    return getNpcType(m_appearance->npcTransformId)->m_size;
}

// Reads the block through the hidden flag; the rest (item overrides, the
// three texts, the extra byte) comes with the appearance models.
bool Player::decodeAppearance(Buffer& block) {
    block.setPosition(0);
    block.clearOverrun();
    auto appearance = std::make_shared<PlayerAppearance>();
    appearance->bodyType = block.readUnsignedByte();
    const std::int32_t headIconA = static_cast<std::int8_t>(block.readUnsignedByte());
    const std::int32_t headIconB = static_cast<std::int8_t>(block.readUnsignedByte());
    for (std::size_t slot = 0; slot < PlayerAppearance::SlotCount; ++slot) {
        const std::int32_t first = block.readUnsignedByte();
        if (first == 0) continue;
        const std::int32_t value = first << 8 | block.readUnsignedByte();
        if (slot == 0 && value == 0xFFFF) {
            appearance->npcTransformId = block.readUnsignedShort();
            break;
        }
        appearance->slots[slot] = value;
    }
    for (std::int32_t& colour : appearance->colours) colour = block.readUnsignedByte();
    std::array<std::int32_t, 7> sequences{};
    for (std::int32_t& sequence : sequences) {
        const std::int32_t id = block.readUnsignedShort();
        sequence = id == 0xFFFF ? -1 : id;
    }
    std::string name = block.readString();
    const std::int32_t combatLevel = block.readUnsignedByte();
    const std::int32_t skillLevel = block.readUnsignedShort();
    const bool hidden = block.readUnsignedByte() == 1;
    if (block.hasOverrun()) return false;

    m_headIconA = headIconA;
    m_headIconB = headIconB;
    m_standAnim = sequences[0];
    m_turnLeftAnim = sequences[1];
    m_turnRightAnim = sequences[1];
    m_walkAnim = sequences[2];
    m_walkBackAnim = sequences[3];
    m_walkLeftAnim = sequences[4];
    m_walkRightAnim = sequences[5];
    m_runAnim = sequences[6];
    m_name = PlayerName::fromString(std::move(name), 0);
    m_combatLevel = combatLevel;
    m_skillLevel = skillLevel;
    m_hidden = hidden;
    m_appearance = std::move(appearance);
    m_friendState = SocialUnknown;
    m_friendChannelState = SocialUnknown;
    m_clanState = SocialUnknown;
    return true;
}

}  // namespace mrth::tarnwick
