#pragma once
// The vertex stamp arrays of the normal merge: one per model of a merge.
// A merge takes a new stamp and marks the vertices it matched with it, so
// the arrays are never cleared between merges. Logic thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class VertexStamps {
public:
    static constexpr std::size_t DefaultEntries = 10000;

    static VertexStamps& Instance();

    // Both arrays to at least their default length.
    void reset();
    // A new stamp for a merge of models of these vertex counts; both arrays
    // grow to the larger count when they are shorter.
    std::uint32_t begin(std::size_t firstVertices, std::size_t secondVertices);
    std::uint32_t* first() { return m_first.data(); }
    std::uint32_t* second() { return m_second.data(); }
    std::size_t size() const { return m_first.size(); }

private:
    VertexStamps() = default;
    void growTo(std::size_t entries);

    std::vector<std::uint32_t> m_first;
    std::vector<std::uint32_t> m_second;
    std::uint32_t m_stamp = 0;
};

}  // namespace mrth::tarnwick
