#include "tarnwick/morvith3/config/ModelOverride.h"

#include <atomic>
#include <utility>

namespace mrth::tarnwick {
namespace {

// The id keys the character model cache from bit 16 up: it only has to
// differ between live records of a kind.
constexpr std::int32_t IdMask = 0x7FFF;
std::atomic<std::int32_t> g_nextIds[2]{1, 1};

}  // namespace

ModelOverride::ModelOverride(std::int32_t kind, std::vector<std::int32_t> modelIds,
                             std::vector<std::uint16_t> recolourTo,
                             std::vector<std::uint16_t> retextureTo)
    : m_kind(kind != 0 ? 1 : 0),
      m_id(g_nextIds[m_kind].fetch_add(1, std::memory_order_relaxed) & IdMask),
      m_modelIds(std::move(modelIds)),
      m_recolourTo(std::move(recolourTo)),
      m_retextureTo(std::move(retextureTo)) {}

}  // namespace mrth::tarnwick
