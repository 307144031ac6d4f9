#pragma once
// The sizes of world-map labels, each with the least zoom (pixels per
// tile) at which it shows: small (0) from 4, medium (1) from 2, large (2)
// always. Any other id is the none entry (id -1), for which no label is
// made. The entries are shared and immutable for the whole run.

#include <cstdint>

namespace mrth::tarnwick {

class WorldMapLabelSize {
public:
    // The shared entry of id; the none entry for ids other than 0, 1, 2.
    [[nodiscard]] static const WorldMapLabelSize& fromId(std::int32_t id);

    std::int32_t getId() const { return m_id; }
    std::int32_t minimumZoom() const { return m_minimumZoom; }
    bool isNone() const { return m_id == -1; }

    WorldMapLabelSize(const WorldMapLabelSize&) = delete;
    WorldMapLabelSize& operator=(const WorldMapLabelSize&) = delete;

private:
    constexpr WorldMapLabelSize(std::int32_t id, std::int32_t minimumZoom)
        : m_id(id), m_minimumZoom(minimumZoom) {}

    std::int32_t m_id;
    std::int32_t m_minimumZoom;
};

}  // namespace mrth::tarnwick
