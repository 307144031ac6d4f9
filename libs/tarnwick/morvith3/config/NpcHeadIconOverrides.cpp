/*
 * Keeps a private copy of a definition's head icons in two parallel arrays, which can then be
 * changed slot by slot or replaced whole.
 */
#include "tarnwick/morvith3/config/NpcHeadIconOverrides.h"

#include "tarnwick/morvith3/config/NpcType.h"

namespace mrth::tarnwick {
namespace {

void copyInto(std::array<std::int32_t, NpcHeadIconOverrides::Slots>& list,
              std::span<const std::int32_t> values) {
    // Filling first means that a list shorter than the array leaves -1 behind it, not icons from
    // an earlier assign.
    list.fill(-1);
    for (std::size_t i = 0; i < list.size() && i < values.size(); ++i) list[i] = values[i];
}

}  // namespace

NpcHeadIconOverrides::NpcHeadIconOverrides(const NpcType& definition) {
    // The arrays have no initial values of their own; assign writes all eight entries of both.
    assign(definition.m_headIconArchiveIds, definition.m_headIconSpriteIndexes);
}

void NpcHeadIconOverrides::set(std::int32_t slot, std::int32_t archiveId,
                               std::int32_t spriteIndex) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= Slots) return;
    m_archiveIds[static_cast<std::size_t>(slot)] = archiveId;
    m_spriteIndexes[static_cast<std::size_t>(slot)] = spriteIndex;
}

void NpcHeadIconOverrides::assign(std::span<const std::int32_t> archiveIds,
                                  std::span<const std::int32_t> spriteIndexes) {
    copyInto(m_archiveIds, archiveIds);
    copyInto(m_spriteIndexes, spriteIndexes);
}

}  // namespace mrth::tarnwick
