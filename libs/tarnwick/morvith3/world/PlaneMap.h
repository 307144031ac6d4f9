#pragma once
// One grid of a map region per quantity: four planes of side × side cells,
// indexed ((plane × side) + x) × side + y. Logic thread only.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

inline constexpr std::int32_t RegionPlanes = 4;

template <class T>
class PlaneMap {
public:
    explicit PlaneMap(std::int32_t side) : m_side(side), m_cells(cellCount()) {}

    std::int32_t side() const { return m_side; }
    // Whether (plane, x, y) names a cell; get and set expect it.
    bool contains(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return plane >= 0 && plane < RegionPlanes && x >= 0 && x < m_side && y >= 0 && y < m_side;
    }
    T get(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return m_cells[index(plane, x, y)];
    }
    void set(std::int32_t plane, std::int32_t x, std::int32_t y, T value) {
        m_cells[index(plane, x, y)] = value;
    }
    // Zeroes every cell, allocating them again after release.
    void clear() { m_cells.assign(cellCount(), T{}); }
    // Frees the cells; get and set expect clear first.
    void release() { std::vector<T>().swap(m_cells); }
    bool allocated() const { return !m_cells.empty(); }
    T* data() { return m_cells.data(); }
    const T* data() const { return m_cells.data(); }
    std::size_t cellCount() const {
        return static_cast<std::size_t>(RegionPlanes) * static_cast<std::size_t>(m_side) *
               static_cast<std::size_t>(m_side);
    }
    std::size_t index(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return (static_cast<std::size_t>(plane) * static_cast<std::size_t>(m_side) +
                static_cast<std::size_t>(x)) *
                   static_cast<std::size_t>(m_side) +
               static_cast<std::size_t>(y);
    }

private:
    std::int32_t m_side;
    std::vector<T> m_cells;
};

}  // namespace mrth::tarnwick
