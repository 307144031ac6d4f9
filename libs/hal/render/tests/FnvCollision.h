#pragma once
// Two texts with one FNV-1a hash: prefixA + a + tail and prefixB + b + tail
// for decimal numbers a and b, found by a birthday search (2^17 numbers
// after prefixA, then numbers after prefixB until one meets them).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "hal/render/Fnv1a.h"

namespace mrth::render::hashtest {

inline std::optional<std::pair<std::string, std::string>> FindFnvCollision(
    const std::string& prefixA, const std::string& prefixB, const std::string& tail) {
    constexpr std::uint32_t Candidates = 1u << 17;
    constexpr std::uint32_t MaxTries = 1u << 24;
    const std::uint32_t startA = Fnv1a32(prefixA);
    const std::uint32_t startB = Fnv1a32(prefixB);
    std::unordered_map<std::uint32_t, std::uint32_t> seen;
    seen.reserve(Candidates);
    for (std::uint32_t a = 0; a < Candidates; ++a) {
        seen.emplace(Fnv1a32(tail, Fnv1a32(std::to_string(a), startA)), a);
    }
    for (std::uint32_t b = 0; b < MaxTries; ++b) {
        const std::string number = std::to_string(b);
        const auto hit = seen.find(Fnv1a32(tail, Fnv1a32(number, startB)));
        if (hit == seen.end()) continue;
        std::string first = prefixA + std::to_string(hit->second) + tail;
        std::string second = prefixB + number + tail;
        if (first != second) return std::make_pair(std::move(first), std::move(second));
    }
    return std::nullopt;
}

}  // namespace mrth::render::hashtest
