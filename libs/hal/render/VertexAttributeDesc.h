#pragma once
// One vertex attribute of a draw, built by the renderer's code and copied
// whole by VertexLayout. Attribute locations are the positions in a list.

#include <cstdint>
#include <string>

namespace mrth::render {

constexpr std::uint32_t UnusedAttributeUsage = 15;  // the attribute's array stays disabled

struct VertexAttributeDesc {
    std::int32_t stream = 0;  // vertex stream 0..7
    std::string name;
    std::uint32_t format = 0;  // vertex format code (Formats.h)
    bool normalised = false;
    std::uint32_t usage = 0;
    std::int32_t usageIndex = 0;
    std::uint32_t hash = 0;  // of all fields above; see Make

    // A descriptor with its hash computed.
    static VertexAttributeDesc Make(std::int32_t stream, std::string name, std::uint32_t format,
                                    bool normalised, std::uint32_t usage, std::int32_t usageIndex);
    std::uint32_t ComputeHash() const;
};

// The golden-ratio combine step the layout hashes use.
constexpr std::uint32_t HashCombine(std::uint32_t h, std::uint32_t value) {
    return h ^ (value + 0x9E3779B9u + (h << 6) + (h >> 2));
}

}  // namespace mrth::render
