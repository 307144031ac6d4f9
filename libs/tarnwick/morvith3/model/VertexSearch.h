#pragma once
// The merge's search of the merged vertices for a position. The merge
// appends a vertex only when no merged vertex has its position, so at most
// one matches and the search may run newest first (a part's faces mostly
// use vertices just added). Each vertex carries a key folded from its
// position; the search compares keys, many to an instruction, and only an
// equal key compares x, y, z.

#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

struct VertexTable {
    const std::uint32_t* keys = nullptr;  // VertexKey of each vertex
    const std::int32_t* x = nullptr;
    const std::int32_t* y = nullptr;
    const std::int32_t* z = nullptr;
    std::size_t count = 0;
};

// Equal positions give equal keys; other positions rarely do.
[[nodiscard]] inline std::uint32_t VertexKey(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
           static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
           static_cast<std::uint32_t>(z) * 0xC2B2AE3Du;
}

// The last vertex v in 0 … count − 1 with keys[v] == key and the position
// (x, y, z); -1 when there is none.
[[nodiscard]] std::int32_t FindVertex(const VertexTable& table, std::uint32_t key, std::int32_t x,
                                      std::int32_t y, std::int32_t z);

// The two kernels behind FindVertex, for tests.
[[nodiscard]] std::int32_t FindVertexPlain(const VertexTable& table, std::uint32_t key,
                                           std::int32_t x, std::int32_t y, std::int32_t z);
[[nodiscard]] std::int32_t FindVertexSse2(const VertexTable& table, std::uint32_t key,
                                          std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace mrth::tarnwick
