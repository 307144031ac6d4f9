#pragma once
// A button of the login screen: its state word and its ARGB colour. A
// reset button is idle and opaque black.

#include <cstdint>

namespace mrth::tarnwick {

struct LoginButton {
    static constexpr std::uint32_t ResetColour = 0xFF000000;

    void reset() {
        state = 0;
        colour = ResetColour;
    }

    std::int32_t state = 0;
    std::uint32_t colour = ResetColour;
};

}  // namespace mrth::tarnwick
