#pragma once
// A change list for clan settings: the clan's identity and an update
// number, then typed entries (members, ranks, banned users, base options,
// bits and variables). Unlike a channel delta it carries no stamp the
// client checks: every delta applies, in the order the server sent them,
// and advances the settings' update number by one.
//
// Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/social/ClanDeltaEntryList.h"
#include "tarnwick/morvith3/social/ClanSettings.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class ClanSettingsDelta {
public:
    static constexpr std::int32_t AddMember = 1;
    static constexpr std::int32_t SetMemberRank = 2;
    static constexpr std::int32_t AddBanned = 3;
    static constexpr std::int32_t SetBase = 4;
    static constexpr std::int32_t RemoveMember = 5;
    static constexpr std::int32_t RemoveBanned = 6;
    static constexpr std::int32_t SetMemberBits = 7;
    static constexpr std::int32_t SetIntVariable = 8;
    static constexpr std::int32_t SetLongVariable = 9;
    static constexpr std::int32_t SetStringVariable = 10;
    static constexpr std::int32_t SetIntVariableBits = 11;
    static constexpr std::int32_t SetName = 12;
    static constexpr std::int32_t AddMemberWithValue = 13;
    static constexpr std::int32_t SetMemberFlag = 14;
    static constexpr std::int32_t MakeOwner = 15;

    std::int64_t clanHash = 0;
    std::int32_t updateNumber = -1;

    // A delta from the buffer's position; null, with the reason in status,
    // when an entry's type is unknown or the bytes run out.
    [[nodiscard]] static std::unique_ptr<ClanSettingsDelta> decode(Buffer& body,
                                                                   ErrorStatus& status);

    // Every entry in order, then the settings' update number + 1.
    void applyToClanSettings(ClanSettings& settings) const;

    const ClanDeltaEntryList<ClanSettings>& entries() const { return m_entries; }

private:
    ClanDeltaEntryList<ClanSettings> m_entries;
};

}  // namespace mrth::tarnwick
