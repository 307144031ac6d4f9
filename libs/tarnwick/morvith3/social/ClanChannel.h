#pragma once
// A clan's chat channel as the server sent it: its identity and update
// number, its name, option and two rank limits, and the members in it with
// their rank and world. Made whole from a full record, then changed only by
// deltas whose stamp matches (ClanChannelDelta); the scripts read it through
// the clan ops.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/social/PlayerName.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;

class ClanChannel {
public:
    struct Member {
        PlayerName name;
        std::int8_t rank = 0;
        std::int32_t world = 0;  // 0..65535
        std::int64_t userHash = 0;
        // Carried by member deltas; 0 after a full record.
        std::int64_t extraValue = 0;
        // From channel version 3, or a type 5 delta entry.
        bool memberFlag = false;
    };

    std::int64_t clanHash = 0;
    // The update number of the next delta this channel accepts.
    std::int64_t updateNumber = 0;
    bool useUserHashes = false;
    bool useNames = true;
    std::string name;
    bool optionFlag = false;
    std::int8_t rankLimit1 = 0;
    std::int8_t rankLimit2 = 0;
    std::vector<Member> members;

    // A channel from a full record at the buffer's position; null, with the
    // reason in status, when the record runs out.
    [[nodiscard]] static std::shared_ptr<ClanChannel> decode(Buffer& record, ErrorStatus& status);

    std::int32_t getMemberCount() const { return static_cast<std::int32_t>(members.size()); }
    bool hasMember(std::int32_t index) const { return index >= 0 && index < getMemberCount(); }
    // Index of the first member whose name text equals memberName with the
    // letters A-Z folded; -1 when none.
    std::int32_t findMember(const std::string& memberName) const;
    // Member indices by canonical name, equal names in list order; built on
    // first use.
    const std::vector<std::int32_t>& getSortedMemberIndex() const;

    void addMember(Member member);
    // False, changing nothing, for an index outside the list.
    bool removeMember(std::int32_t index);
    // Members were added, removed or renamed: the sorted index is rebuilt.
    void membersChanged() { m_sortedIndex.clear(); }

private:
    mutable std::vector<std::int32_t> m_sortedIndex;
};

}  // namespace mrth::tarnwick
