#pragma once
// Ops 3900-3999: the player's own trading-post offer slots (3903-3913),
// the offer list of one item with its sort orders (3914-3926), the
// objects' trading flag (3931) and the price lookup (3932). No op aborts:
// a slot outside 0..7 or an entry outside the list gives 0 or the empty
// text; a slot without an offer reads as an empty one. 3900-3902, 3909,
// 3927-3930 and 3933-3999 are unknown.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3900 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // "hours:minutes:seconds" of an age in milliseconds, without padding.
    static std::string ageText(std::int64_t milliseconds);
};

}  // namespace mrth::tarnwick
