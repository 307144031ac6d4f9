#pragma once
// The entries of the user lists: a name with the name it had before its
// last rename, and the fields of each list's kind. A fresh entry has empty
// names, world -1 where it has one, empty texts and every other field 0.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/social/PlayerName.h"

namespace mrth::tarnwick {

class UserEntry {
public:
    virtual ~UserEntry() = default;
    // The order of the names' keys.
    virtual std::int32_t compareTo(const UserEntry& other) const { return name.compare(other.name); }

    PlayerName name;
    // Empty display text when there is none.
    PlayerName previousName;
};

// A member of the friend channel.
class ChannelMember final : public UserEntry {
public:
    std::int32_t world = -1;
    // Renewed on every change of the entry.
    std::int32_t order = 0;
    std::string worldText;
    // The signed byte of the packet.
    std::int32_t rank = 0;
    // Cached answers: 0 not computed, 1 yes, any other value no.
    std::int32_t friendFlag = 0;
    std::int32_t ignoreFlag = 0;
};

// A friend: world 0 while offline.
class FriendEntry final : public UserEntry {
public:
    std::int32_t world = -1;
    // Renewed whenever world changes; negative for a friend first seen
    // offline.
    std::int32_t order = 0;
    // Empty while offline.
    std::string worldText;
    std::int32_t rank = 0;
    // -1 while offline.
    std::int32_t worldTag = 0;
    // Bits 1 and 0 of the flag byte.
    std::uint8_t flag1 = 0;
    std::uint8_t flag0 = 0;
    std::string extraText;
    // 0 while offline.
    std::int32_t worldValue = 0;
};

class IgnoreEntry final : public UserEntry {
public:
    std::string extraText;
    // The list's count when the entry was added.
    std::int32_t addOrder = 0;
};

}  // namespace mrth::tarnwick
