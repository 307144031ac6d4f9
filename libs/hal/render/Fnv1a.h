#pragma once
// The 32-bit FNV-1a hash that names stage texts and uniforms. A text's
// hash is a key only: entries keep the text and compare it on a hit, so two
// texts with one hash never share an entry.

#include <cstdint>
#include <string_view>

namespace mrth::render {

constexpr std::uint32_t Fnv1aBasis = 0x811c9dc5u;
constexpr std::uint32_t Fnv1aPrime = 16777619u;

// Continues from hash (the basis for a whole text), so a long common prefix
// can be hashed once.
constexpr std::uint32_t Fnv1a32(std::string_view text, std::uint32_t hash = Fnv1aBasis) {
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= Fnv1aPrime;
    }
    return hash;
}

// A uniform's name with its hash, computed once by the caller. The text is
// borrowed and must outlive the lookups that use it.
struct UniformName {
    constexpr explicit UniformName(const char* name)
        : text(name), hash(Fnv1a32(name != nullptr ? std::string_view(name) : std::string_view())) {}

    const char* text;
    std::uint64_t hash;
};

}  // namespace mrth::render
