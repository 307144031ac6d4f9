#pragma once
// A character entity's own model: model ids and colour and texture targets
// that replace its definition's lists where they are not empty. The entity
// fills it; the definition's model builders read it.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

struct ModelOverride {
    ModelOverride() = default;
    // Kind 0 or 1 (any other is 1), taking over the three lists, with the
    // next id of that kind's counter.
    ModelOverride(std::int32_t kind, std::vector<std::int32_t> modelIds,
                  std::vector<std::uint16_t> recolourTo, std::vector<std::uint16_t> retextureTo);

    std::int32_t m_kind = 0;  // 0: head, 1: body (the NPC update's two records)
    std::int32_t m_id = 0;    // unique per kind; keys the character model cache from bit 16 up
    std::vector<std::int32_t> m_modelIds;
    std::vector<std::uint16_t> m_recolourTo;
    std::vector<std::uint16_t> m_retextureTo;
};

}  // namespace mrth::tarnwick
