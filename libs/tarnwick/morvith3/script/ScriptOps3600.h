#pragma once
// Ops 3600-3699: the friend list (3600-3609), the ignore list (3621-3623),
// the joined friend channel (3611-3627) and the sort order of each list
// (3628-3657), over the host's friend services. No op aborts: a list that
// is not loaded, no joined channel or an index outside 0 .. count - 1
// gives the op's neutral value (0, -1 or the empty text). 3610 and
// 3658-3699 are unknown.

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class ScriptFriendServices;
class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3600 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // text without a leading "<img=" id ">" tag of one of the client's icons.
    static std::string_view stripIconTag(std::string_view text,
                                         const ScriptFriendServices& services);
};

}  // namespace mrth::tarnwick
