#pragma once
// One health-bar type shown on an actor: its definition and up to four
// timed changes of health, sorted by start cycle.

#include <cstdint>
#include <memory>
#include <vector>

namespace mrth::tarnwick {

class HealthBarType;

struct HealthBarUpdate {
    std::int32_t startCycle = 0;
    std::int32_t startHealth = 0;
    std::int32_t endHealth = 0;
    std::int32_t duration = 0;
};

class HealthBar {
public:
    static constexpr std::size_t MaxUpdates = 4;

    HealthBar(std::int32_t typeId, std::shared_ptr<const HealthBarType> type)
        : m_typeId(typeId), m_type(std::move(type)) {}

    // Same start cycle: overwritten in place. Else after the last update
    // starting no later; with four already, the earliest goes. One earlier
    // than all four is dropped.
    void put(std::int32_t startCycle, std::int32_t startHealth, std::int32_t endHealth,
             std::int32_t duration);

    std::int32_t typeId() const { return m_typeId; }
    const std::shared_ptr<const HealthBarType>& type() const { return m_type; }
    const std::vector<HealthBarUpdate>& updates() const { return m_updates; }
    // The overlays drop updates as they run out.
    std::vector<HealthBarUpdate>& updates() { return m_updates; }

private:
    std::int32_t m_typeId;
    std::shared_ptr<const HealthBarType> m_type;
    std::vector<HealthBarUpdate> m_updates;
};

}  // namespace mrth::tarnwick
