#pragma once
// The start of every GPU resource record (textures, render targets): the
// main context's generation when its GL object was made (2 without a main
// context), and its state (0 while being built, 1 once created).

#include <cstdint>

namespace mrth::render {

constexpr std::uint64_t NoContextGeneration = 2;

// The main context's generation, or 2 without a device or main context.
std::uint64_t CurrentGeneration();

struct GpuResourceHeader {
    std::uint64_t generation = NoContextGeneration;
    std::uint32_t state = 0;

    void Stamp() { generation = CurrentGeneration(); }
};

}  // namespace mrth::render
