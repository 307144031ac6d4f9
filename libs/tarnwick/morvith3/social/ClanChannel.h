#pragma once
// A clan's chat channel as the client keeps it: its name, two rank limits
// and the members in it with their rank and world. Filled by the clan
// channel packets once their decoder lands; the scripts read it through
// the clan ops.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/social/PlayerName.h"

namespace mrth::tarnwick {

class ClanChannel {
public:
    struct Member {
        PlayerName name;
        std::int8_t rank = 0;
        std::int32_t world = 0;
    };

    std::string name;
    std::int8_t rankLimit1 = 0;
    std::int8_t rankLimit2 = 0;
    std::vector<Member> members;

    std::int32_t getMemberCount() const { return static_cast<std::int32_t>(members.size()); }
    bool hasMember(std::int32_t index) const { return index >= 0 && index < getMemberCount(); }
    // Index of the first member whose name text equals memberName with the
    // letters A-Z folded; -1 when none.
    std::int32_t findMember(const std::string& memberName) const;
    // Member indices by canonical name, equal names in list order; built on
    // first use.
    const std::vector<std::int32_t>& getSortedMemberIndex() const;
    // Members were added or removed: the sorted index is rebuilt.
    void membersChanged() { m_sortedIndex.clear(); }

private:
    mutable std::vector<std::int32_t> m_sortedIndex;
};

}  // namespace mrth::tarnwick
