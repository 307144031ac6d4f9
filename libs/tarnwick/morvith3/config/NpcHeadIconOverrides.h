#pragma once
// The head icons a character entity shows in place of its definition's,
// once the server has changed one: eight slots of sprite archive group and
// sprite index, -1 where there is none. Owned by the entity.

#include <array>
#include <cstdint>
#include <span>

namespace mrth::tarnwick {

class NpcType;

class NpcHeadIconOverrides {
public:
    static constexpr std::size_t Slots = 8;

    // The definition's icons in the first slots, -1 in the rest.
    explicit NpcHeadIconOverrides(const NpcType& definition);

    // A slot outside 0..7 (the slot comes from a packet) changes nothing.
    void set(std::int32_t slot, std::int32_t archiveId, std::int32_t spriteIndex);
    // Both lists replaced: the first eight entries of each, -1 past their ends.
    void assign(std::span<const std::int32_t> archiveIds,
                std::span<const std::int32_t> spriteIndexes);

    const std::array<std::int32_t, Slots>& archiveIds() const { return m_archiveIds; }
    const std::array<std::int32_t, Slots>& spriteIndexes() const { return m_spriteIndexes; }

private:
    std::array<std::int32_t, Slots> m_archiveIds;
    std::array<std::int32_t, Slots> m_spriteIndexes;
};

}  // namespace mrth::tarnwick
