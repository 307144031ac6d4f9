#pragma once
// What the world-object op groups (6700, 6800, 6900) and the menu-entry
// ops (7100-7199, 7450-7464) share: packed coordinates, the markup rule of
// texts and the option texts of definitions; and their installation.

#include <array>
#include <cstdint>
#include <string>

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

class ScriptWorldOps {
public:
    static constexpr std::int32_t RegionSize = 104;

    // Installs 6700-6999 and 7100-7199 (7450-7464 come with 7300).
    static void install(ScriptVM& vm);

    static ScriptWorldServices& world(ScriptVM& vm) { return vm.host().worldServices(); }

    // level << 28 | x << 14 | y, in 32 unsigned bits.
    static std::int32_t pack(std::int32_t level, std::int32_t x, std::int32_t y) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(level) << 28 |
                                         static_cast<std::uint32_t>(x) << 14 |
                                         static_cast<std::uint32_t>(y));
    }
    // A local tile as a packed world coordinate.
    static std::int32_t packLocal(const ScriptWorldServices& world, std::int32_t level,
                                  std::int32_t x, std::int32_t y) {
        return pack(level, x + world.regionBaseX(), y + world.regionBaseY());
    }
    // A packed coordinate as a local tile; false outside the loaded region.
    static bool toLocal(const ScriptWorldServices& world, std::int32_t coord, std::int32_t& level,
                        std::int32_t& x, std::int32_t& y) {
        const auto bits = static_cast<std::uint32_t>(coord);
        level = static_cast<std::int32_t>(bits >> 28);
        x = static_cast<std::int32_t>(bits >> 14 & 0x3FFF) - world.regionBaseX();
        y = static_cast<std::int32_t>(bits & 0x3FFF) - world.regionBaseY();
        return level >= 0 && level <= 3 && x >= 0 && x < RegionSize && y >= 0 && y < RegionSize;
    }

    // The text unchanged when keepMarkup, else without its tags.
    static std::string markupRule(std::string text, bool keepMarkup);
    // Pops keepMarkup (last) and the option number n; pushes option n
    // (1-based) with the markup rule, or sets code 1 and answers Abort.
    static ScriptOpResult pushOption(ScriptVM& vm, const std::array<std::string, 5>& options,
                                     std::int32_t n, bool keepMarkup);
    // Pushes the packed coordinate of path step `step` of the actor in
    // slot (at the current level), or -1 without the actor (slot -1) or
    // the step.
    static void pushPathStep(ScriptVM& vm, ScriptWorldServices::ActorKind kind, std::int32_t slot,
                             std::int32_t step);
    // Code 1 and Abort: an op that needs an active object found none.
    static ScriptOpResult fail(ScriptVM& vm) {
        vm.status.Set(1);
        return ScriptOpResult::Abort;
    }
};

}  // namespace mrth::tarnwick
