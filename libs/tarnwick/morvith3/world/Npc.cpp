/*
 * Gives a character its path steps, its name and icons, and the model to draw. Names and icons
 * come from the shared type in m_type unless the character has an override, which is looked at
 * first. The type can be absent, and the methods that need it then return an empty result or do
 * nothing. copyTypeAnimations has to run after m_type changes, because the movement sequences are
 * copies held in the actor.
 */
#include "tarnwick/morvith3/world/Npc.h"

#include <cstdlib>

#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/world/EntityModelMerge.h"

namespace mrth::tarnwick {

bool Npc::isBusy(std::int32_t cycle, std::int32_t hintIndex) const {
    if (!m_type) return false;
    // An override counts even if its lists are empty; the type's own icons count only when both
    // lists have entries.
    if (hasOverlay(cycle) || hintIndex == m_index || m_headIconOverride) return true;
    const std::shared_ptr<const NpcType> shown = m_type->resolveMultiNpc();
    return shown && !shown->m_headIconArchiveIds.empty() && !shown->m_headIconSpriteIndexes.empty();
}

void Npc::addPathStep(std::int32_t x, std::int32_t y, bool teleport) {
    cutSequenceForStep();
    // Each axis is measured alone from path entry 0: from (10, 10), (18, 2) is 8 and 8 away and
    // walks, while (19, 10) is 9 away and jumps.
    if (!teleport && std::abs(x - m_pathX[0]) <= MaxWalkTiles &&
        std::abs(y - m_pathY[0]) <= MaxWalkTiles) {
        pushPathStep(x, y, SpeedWalk);
        return;
    }
    // A jump drops the queued steps, and entry 0 must hold the new tile before the actor is placed
    // on it.
    m_pathLength = 0;
    m_stallCycles = 0;
    m_sequenceStepsPending = 0;
    m_pathX[0] = x;
    m_pathY[0] = y;
    placeOnPathHead();
}

void Npc::addPathStepInDirection(std::int32_t direction, std::int8_t speedKind) {
    // The mask keeps the index within the eight deltas; code 4 is (1, 0), so (10, 10) steps to
    // (11, 10).
    const auto& delta = DirectionDeltas[static_cast<std::size_t>(direction & 7)];
    const std::int32_t x = m_pathX[0] + delta[0];
    const std::int32_t y = m_pathY[0] + delta[1];
    cutSequenceForStep();
    pushPathStep(x, y, speedKind);
}

void Npc::copyTypeAnimations() {
    if (!m_type) return;
    const NpcType& type = *m_type;
    m_size = type.m_size;
    m_turnSpeed = type.m_turnSpeed;
    m_standAnim = type.m_standSequence;
    m_turnLeftAnim = type.m_turnSequences[0];
    m_turnRightAnim = type.m_turnSequences[1];
    m_walkAnim = type.m_walkSequences[0];
    m_walkBackAnim = type.m_walkSequences[1];
    m_walkLeftAnim = type.m_walkSequences[2];
    m_walkRightAnim = type.m_walkSequences[3];
    m_runAnim = type.m_runSequences[0];
    m_runBackAnim = type.m_runSequences[1];
    m_runLeftAnim = type.m_runSequences[2];
    m_runRightAnim = type.m_runSequences[3];
    m_crawlAnim = type.m_altSequences[0];
    m_crawlBackAnim = type.m_altSequences[1];
    m_crawlLeftAnim = type.m_altSequences[2];
    m_crawlRightAnim = type.m_altSequences[3];
}

std::string Npc::getName() const {
    if (!m_nameOverride.empty()) return m_nameOverride;
    if (!m_type) return {};
    if (!m_type->m_transforms.empty()) {
        // Without a current target the base type's own name is used.
        if (const auto target = m_type->getMultiNpc()) return target->m_name;
    }
    return m_type->m_name;
}

// The span views a list owned by the override or the type, so it must not outlive either being
// replaced.
std::span<const std::int32_t> Npc::getHeadIconGroups() const {
    if (m_headIconOverride) return m_headIconOverride->archiveIds();
    if (!m_type) return {};
    return m_type->m_headIconArchiveIds;
}

std::span<const std::int32_t> Npc::getHeadIconIndices() const {
    if (m_headIconOverride) return m_headIconOverride->spriteIndexes();
    if (!m_type) return {};
    return m_type->m_headIconSpriteIndexes;
}

NpcHeadIconOverrides* Npc::headIconOverride() {
    if (!m_headIconOverride && m_type) {
        m_headIconOverride = std::make_unique<NpcHeadIconOverrides>(*m_type);
    }
    return m_headIconOverride.get();
}

void Npc::setHeadIconOverride(std::int32_t slot, std::int32_t group, std::int32_t spriteIndex) {
    if (NpcHeadIconOverrides* icons = headIconOverride()) icons->set(slot, group, spriteIndex);
}

void Npc::setHeadIcons(std::span<const std::int32_t> groups,
                       std::span<const std::int32_t> indices) {
    if (NpcHeadIconOverrides* icons = headIconOverride()) icons->assign(groups, indices);
}

std::shared_ptr<Model> Npc::getModel(std::int32_t cycle) {
    if (!m_type) return nullptr;
    const SeqType* action = nullptr;
    // Keeps the sequence alive while the raw pointer is in use below.
    std::shared_ptr<const SeqType> actionSeq;
    if (m_sequence != -1 && m_sequenceDelay == 0) {
        actionSeq = getSeqType(m_sequence);
        action = actionSeq.get();
    }
    const SeqType* movement = nullptr;
    std::shared_ptr<const SeqType> movementSeq;
    // The standing sequence gives way to an action; other movement is passed to the type along
    // with it.
    if (m_movementAnim != -1 && !(m_movementAnim == m_standAnim && action != nullptr)) {
        movementSeq = getSeqType(m_movementAnim);
        movement = movementSeq.get();
    }
    std::shared_ptr<Model> model = m_type->getModel(action, m_sequenceFrame, movement,
                                                    m_movementFrame, m_modelOverride1.get());
    if (!model) return nullptr;
    model->calculateBoundsCylinder();
    m_lastModelHeight = model->m_modelHeight;
    // Counted before the spot animation is merged, so the colour override gets the body's own face
    // count; the height above is likewise the body's alone.
    const std::int32_t faceCount = model->m_faceCount;
    if (m_spotAnim != -1 && m_spotAnimFrame != -1) {
        model = mergeSpotAnimation(std::move(model), m_spotAnim, m_spotAnimFrame, m_spotAnimHeight);
    }
    if (m_type->m_size == 1) model->m_boxMargin = 1;
    applyColourOverride(*model, cycle, faceCount);
    return model;
}

}  // namespace mrth::tarnwick
