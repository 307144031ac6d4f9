#pragma once
// One stored chat or game message. The history reuses the object when its
// ring slot comes round again.

#include <cstdint>
#include <list>
#include <string>

#include "tarnwick/morvith3/social/PlayerName.h"

namespace mrth::tarnwick {

class EntityServices;

class ChatMessage {
public:
    // Timestamp modes of the chat preference.
    static constexpr std::int32_t TimestampNone = 0;
    static constexpr std::int32_t TimestampServer = 1;
    static constexpr std::int32_t TimestampLocal = 2;

    // The stamp the mode shows: UTC, local time or nothing.
    const std::string& getTimestamp(std::int32_t mode) const;
    // Cached on first use until the history resets the cache.
    bool isFromFriend(EntityServices& social);
    bool isFromIgnored(EntityServices& social);

    std::int32_t id() const { return *m_arrivalNode; }

    std::list<std::int32_t>::iterator m_arrivalNode;
    std::int32_t m_cycle = 0;
    std::string m_localStamp;
    std::string m_serverStamp;
    std::int32_t m_type = 0;
    std::string m_sender;
    PlayerName m_senderName;
    std::string m_channel;
    std::string m_displayText;
    std::string m_text;
    std::int32_t m_senderChannelRank = 0;
    // 0 not yet asked, 1 yes, 2 no.
    std::int32_t m_fromFriendState = 0;
    std::int32_t m_fromIgnoredState = 0;
};

}  // namespace mrth::tarnwick
