/*
 * Stores messages in one ring per type, with two indexes across all types: a map from id to
 * message and a list of ids in arrival order. Once a ring is full, add reuses the object in its
 * oldest slot, taking the old id out of both indexes before giving it a new one. Ids count up
 * across types, so the previous and next ids can belong to another type. Friend and ignore answers
 * stay cached in each message until the history resets them.
 */
#include "tarnwick/morvith3/world/ChatHistory.h"

#include "platform/os/OsLocalTime.h"
#include "tarnwick/morvith3/world/EntityServices.h"

namespace mrth::tarnwick {

namespace {

constexpr const char* ChatStampFormat = "[%R]";
constexpr std::size_t ChatStampMaxChars = 16;
const std::string NoTimestamp;

}  // namespace

const std::string& ChatMessage::getTimestamp(std::int32_t mode) const {
    if (mode == TimestampServer) return m_serverStamp;
    if (mode == TimestampLocal) return m_localStamp;
    return NoTimestamp;
}

bool ChatMessage::isFromFriend(EntityServices& social) {
    if (m_fromFriendState == 0) {
        // An empty name counts as no without asking the social service, and that answer is cached
        // too.
        const bool yes = !m_senderName.displayText().empty() && social.isFriend(m_senderName);
        m_fromFriendState = yes ? 1 : 2;
    }
    return m_fromFriendState == 1;
}

bool ChatMessage::isFromIgnored(EntityServices& social) {
    if (m_fromIgnoredState == 0) {
        const bool yes = !m_senderName.displayText().empty() && social.isIgnored(m_senderName);
        m_fromIgnoredState = yes ? 1 : 2;
    }
    return m_fromIgnoredState == 1;
}

ChatHistory::ChatHistory() : ChatHistory(&os::WallClockSeconds) {}

ChatHistory::ChatHistory(SecondsSource seconds) : m_seconds(std::move(seconds)) {}

const ChatMessage& ChatHistory::add(std::int32_t type, const std::string& sender,
                                    const std::string& text, const std::string& channel,
                                    std::int32_t cycle) {
    Channel& ring = m_channels[type];
    // The head starts at -1, so the first message goes to slot 0; after slot 99 it wraps to 0, by
    // then the oldest.
    ring.head = (ring.head + 1) % SlotsPerType;
    auto& slot = ring.slots[static_cast<std::size_t>(ring.head)];
    if (slot) {
        // The id is read through the arrival node, so the map entry has to go before the node is
        // erased. The object itself lives on in the slot, and a pointer handed out earlier will
        // show the new message.
        m_byId.erase(slot->id());
        m_arrival.erase(slot->m_arrivalNode);
    } else {
        slot = std::make_shared<ChatMessage>();
    }
    if (ring.count < SlotsPerType) ++ring.count;

    ChatMessage& message = *slot;
    message.m_arrivalNode = m_arrival.insert(m_arrival.end(), m_nextId++);
    message.m_cycle = cycle;
    message.m_type = type;
    message.m_sender = sender;
    message.m_channel = channel;
    message.m_text = text;
    message.m_senderName =
        sender.empty() ? PlayerName() : PlayerName(stripIconTag(sender), m_nameKind);
    message.m_fromFriendState = 0;
    message.m_fromIgnoredState = 0;
    const std::int64_t now = m_seconds();
    // Integer division rounds toward zero, so times before the epoch are shifted to round down: -1
    // gives -60 / 60 = -1, not minute 0.
    const std::int64_t minute = now >= 0 ? now / 60 : (now - 59) / 60;
    if (minute != m_stampMinute) {
        m_stampMinute = minute;
        m_localStamp = os::FormatLocalTime(now, ChatStampFormat, ChatStampMaxChars);
        m_serverStamp = os::FormatUtcTime(now, ChatStampFormat, ChatStampMaxChars);
    }
    message.m_localStamp = m_localStamp;
    message.m_serverStamp = m_serverStamp;
    buildDisplayText(message);
    // The lookup takes the sender name set above, and the rank is stored as it stands on arrival.
    message.m_senderChannelRank =
        m_channelRank && !sender.empty() ? m_channelRank(message.m_senderName) : 0;
    m_byId[message.id()] = slot;
    return message;
}

std::shared_ptr<ChatMessage> ChatHistory::getMessage(std::int32_t type, std::int32_t i) const {
    const auto found = m_channels.find(type);
    if (found == m_channels.end() || i < 0 || i >= found->second.count) return nullptr;
    // Adding the ring size keeps the index from going negative: head 2 and i 5 give 97.
    const std::int32_t slot = (found->second.head - i + SlotsPerType) % SlotsPerType;
    return found->second.slots[static_cast<std::size_t>(slot)];
}

std::int32_t ChatHistory::getCount(std::int32_t type) const {
    const auto found = m_channels.find(type);
    return found == m_channels.end() ? 0 : found->second.count;
}

std::shared_ptr<ChatMessage> ChatHistory::findById(std::int32_t id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

std::int32_t ChatHistory::getPreviousId(std::int32_t id) const {
    const auto message = findById(id);
    // The first node has no predecessor, so it is ruled out before std::prev.
    if (!message || message->m_arrivalNode == m_arrival.begin()) return -1;
    return *std::prev(message->m_arrivalNode);
}

std::int32_t ChatHistory::getNextId(std::int32_t id) const {
    const auto message = findById(id);
    if (!message) return -1;
    const auto next = std::next(message->m_arrivalNode);
    return next == m_arrival.end() ? -1 : *next;
}

void ChatHistory::clear() {
    m_channels.clear();
    m_byId.clear();
    m_arrival.clear();
    // Numbering restarts at 0, so an id kept from before the clear can later find a different
    // message.
    m_nextId = 0;
}

void ChatHistory::resetFriendCaches() {
    for (auto& [id, message] : m_byId) message->m_fromFriendState = 0;
}

void ChatHistory::resetIgnoreCaches() {
    for (auto& [id, message] : m_byId) message->m_fromIgnoredState = 0;
}

void ChatHistory::setTimestampMode(std::int32_t mode) {
    m_timestampMode = mode;
    for (auto& [id, message] : m_byId) buildDisplayText(*message);
}

std::string ChatHistory::dumpText() const {
    std::string text;
    for (const std::int32_t id : m_arrival) {
        // at() throws on an unknown id, so this relies on the list and the map holding the same
        // ids.
        const ChatMessage& message = *m_byId.at(id);
        if (!message.m_sender.empty()) text += message.m_sender + ":";
        text += message.m_displayText;
        text += '\n';
    }
    return text;
}

std::string ChatHistory::imgTag(std::int32_t id) {
    return "<img=" + std::to_string(id) + ">";
}

std::string ChatHistory::stripIconTag(const std::string& sender) {
    // Searching from position 0 tests the prefix only. "<img=2>abc" becomes "abc", and a tag that
    // is never closed leaves the sender unchanged.
    if (sender.rfind("<img=", 0) != 0) return sender;
    const auto end = sender.find('>');
    return end == std::string::npos ? sender : sender.substr(end + 1);
}

void ChatHistory::buildDisplayText(ChatMessage& message) const {
    const std::string& stamp = message.getTimestamp(m_timestampMode);
    message.m_displayText = stamp.empty() ? message.m_text : stamp + " " + message.m_text;
}

}  // namespace mrth::tarnwick
