#pragma once
// A peer's address as a value.

#include <array>
#include <cstdint>
#include <string>

namespace mrth::tarnwick {

struct IpAddress {
    static constexpr std::int32_t V4 = 0;
    static constexpr std::int32_t V6 = 1;

    std::int32_t kind = -1;  // V4, V6, or no address
    std::array<std::uint8_t, 16> bytes{};  // IPv4 uses the first 4

    // The numeric text; empty when there is no address.
    [[nodiscard]] std::string toString() const;
};

}  // namespace mrth::tarnwick
