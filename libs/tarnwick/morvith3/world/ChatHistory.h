#pragma once
// The chat history: the newest hundred messages of every message type, a
// map from message id to message and the order of arrival. Logic thread
// only.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "tarnwick/morvith3/world/ChatMessage.h"

namespace mrth::tarnwick {

class ChatHistory {
public:
    static constexpr std::int32_t SlotsPerType = 100;
    // Whole seconds since the epoch; tests replace the wall clock.
    using SecondsSource = std::function<std::int64_t()>;

    ChatHistory();
    explicit ChatHistory(SecondsSource seconds);

    // Stores a message at tick cycle and returns it.
    const ChatMessage& add(std::int32_t type, const std::string& sender, const std::string& text,
                           const std::string& channel, std::int32_t cycle);
    // The i-th newest message of a type (0 = newest); null outside the stored ones.
    std::shared_ptr<ChatMessage> getMessage(std::int32_t type, std::int32_t i) const;
    std::int32_t getCount(std::int32_t type) const;
    std::shared_ptr<ChatMessage> findById(std::int32_t id) const;
    // The id stored just before or after; -1 when none or the id is unknown.
    std::int32_t getPreviousId(std::int32_t id) const;
    std::int32_t getNextId(std::int32_t id) const;
    void clear();
    void resetFriendCaches();
    void resetIgnoreCaches();

    std::int32_t timestampMode() const { return m_timestampMode; }
    // Rebuilds every shown text from the stamps taken at arrival.
    void setTimestampMode(std::int32_t mode);
    // Name kind of the sender names (the client's configured kind).
    void setNameKind(std::int32_t kind) { m_nameKind = kind; }
    // The sender's rank in the joined friend channel, 0 when not in it; no
    // source: no channel is joined.
    using ChannelRankSource = std::function<std::int32_t(const PlayerName&)>;
    void setChannelRankSource(ChannelRankSource source) { m_channelRank = std::move(source); }
    std::int32_t nameKind() const { return m_nameKind; }

    // One line per message in arrival order: "sender:" when there is a
    // sender, the shown text, a line feed.
    std::string dumpText() const;

    // "<img=" id ">".
    static std::string imgTag(std::int32_t id);
    // The sender without a leading icon tag.
    static std::string stripIconTag(const std::string& sender);

private:
    struct Channel {
        std::array<std::shared_ptr<ChatMessage>, SlotsPerType> slots;
        std::int32_t count = 0;
        std::int32_t head = -1;
    };

    void buildDisplayText(ChatMessage& message) const;

    SecondsSource m_seconds;
    ChannelRankSource m_channelRank;
    std::unordered_map<std::int32_t, Channel> m_channels;
    std::unordered_map<std::int32_t, std::shared_ptr<ChatMessage>> m_byId;
    std::list<std::int32_t> m_arrival;
    std::int32_t m_nextId = 0;
    // The stamps show minutes: formatting them (a time-zone lookup) once a
    // minute keeps a burst of messages off the C library's clock code.
    std::int64_t m_stampMinute = std::numeric_limits<std::int64_t>::min();
    std::string m_localStamp;
    std::string m_serverStamp;
    std::int32_t m_timestampMode = ChatMessage::TimestampNone;
    std::int32_t m_nameKind = 0;
};

}  // namespace mrth::tarnwick
