#pragma once
// A change list for one clan channel: the clan's identity and the update
// number it expects, then typed entries (member added, changed, removed;
// channel details). It applies only to the channel of that clan at that
// update number, which it then advances; any other delta is dropped, so a
// delta out of turn never half-changes a channel.
//
// Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/social/ClanChannel.h"
#include "tarnwick/morvith3/social/ClanDeltaEntryList.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class ClanChannelDelta {
public:
    static constexpr std::int32_t AddMember = 1;
    static constexpr std::int32_t UpdateMember = 2;
    static constexpr std::int32_t RemoveMember = 3;
    static constexpr std::int32_t SetDetails = 4;
    static constexpr std::int32_t UpdateMemberFull = 5;

    std::int64_t clanHash = 0;
    std::int64_t updateNumber = -1;

    // A delta from the buffer's position; null, with the reason in status,
    // when an entry's type is unknown or the bytes run out.
    [[nodiscard]] static std::unique_ptr<ClanChannelDelta> decode(Buffer& body,
                                                                  ErrorStatus& status);

    // True when the stamp matched: every entry applied in order and the
    // channel's update number advanced by one. False changes nothing.
    bool applyToClanChannel(ClanChannel& channel) const;

    const ClanDeltaEntryList<ClanChannel>& entries() const { return m_entries; }

private:
    ClanDeltaEntryList<ClanChannel> m_entries;
};

}  // namespace mrth::tarnwick
