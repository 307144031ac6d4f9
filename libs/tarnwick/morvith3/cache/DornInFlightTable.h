#pragma once
// The cache-download client's records of requests in flight, by (archive,
// group), in a fixed pool: at most Capacity at once, with no allocation.
// Records keep their addresses while other threads hold them. Logic thread.

#include <array>
#include <cstdint>

#include "tarnwick/morvith3/cache/DornRequest.h"

namespace mrth::tarnwick {

class DornInFlightTable {
public:
    static constexpr std::uint32_t Capacity = 200;

    DornInFlightTable();
    DornInFlightTable(const DornInFlightTable&) = delete;
    DornInFlightTable& operator=(const DornInFlightTable&) = delete;

    [[nodiscard]] DornRequest* find(std::int32_t archive, std::int32_t group);
    [[nodiscard]] const DornRequest* find(std::int32_t archive, std::int32_t group) const;
    // A cleared record for a pair that has none; null when the table is full.
    [[nodiscard]] DornRequest* create(std::int32_t archive, std::int32_t group);
    // The record must be one of this table's.
    void remove(DornRequest& record);
    [[nodiscard]] std::uint32_t size() const { return m_size; }

private:
    static constexpr std::uint32_t BucketCount = 401;  // prime, about twice the capacity
    static constexpr std::int16_t None = -1;

    static std::uint32_t bucketOf(std::int32_t archive, std::int32_t group);
    std::int16_t indexOf(const DornRequest& record) const;

    std::array<DornRequest, Capacity> m_records;
    std::array<std::int16_t, Capacity> m_nextInChain;  // bucket chains, then the free list
    std::array<std::int16_t, BucketCount> m_buckets;
    std::int16_t m_free = None;
    std::uint32_t m_size = 0;
};

}  // namespace mrth::tarnwick
