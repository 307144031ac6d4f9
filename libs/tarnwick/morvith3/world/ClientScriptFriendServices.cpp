#include "tarnwick/morvith3/world/ClientScriptFriendServices.h"

#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityServices.h"

namespace mrth::tarnwick {

namespace {
// The chat type of the answers to a refused request.
constexpr std::int32_t FriendNoticeType = 30;
}  // namespace

std::int32_t ClientScriptFriendServices::nameKind() const {
    return m_client.chatHistory().nameKind();
}

bool ClientScriptFriendServices::isIconId(std::int32_t id) const {
    if (id < 0) return false;
    for (const Client::PlayerRights& rights : Client::PlayerRightsTable)
        if (rights.iconId == id) return true;
    return false;
}

bool ClientScriptFriendServices::isLocalPlayer(const PlayerName& name) const {
    return name.equals(m_client.getLocalPlayerName());
}

bool ClientScriptFriendServices::isFriend(const PlayerName& name) const {
    return isLocalPlayer(name) || m_client.entityServices().isFriend(name);
}

bool ClientScriptFriendServices::isIgnored(const PlayerName& name) const {
    return !name.displayText().empty() && m_client.entityServices().isIgnored(name);
}

void ClientScriptFriendServices::notice(const std::string& text) {
    m_client.addMessage(FriendNoticeType, {}, text);
}

void ClientScriptFriendServices::addFriend(const std::string& text) {
    if (text.empty()) return;
    const PlayerName name(text, nameKind());
    if (isLocalPlayer(name))
        notice("You can't add yourself to your own friend list");
    else if (isFriend(name))
        notice(text + " is already on your friend list");
    else if (isIgnored(name))
        notice("Please remove " + text + " from your ignore list first");
    else
        static_cast<void>(m_client.packetSender().addFriend(text));
}

void ClientScriptFriendServices::addIgnore(const std::string& text) {
    if (text.empty()) return;
    const PlayerName name(text, nameKind());
    if (isLocalPlayer(name))
        notice("You can't add yourself to your own ignore list");
    else if (isIgnored(name))
        notice(text + " is already on your ignore list");
    else if (isFriend(name))
        notice("Please remove " + text + " from your friend list first");
    else
        static_cast<void>(m_client.packetSender().addIgnore(text));
}

void ClientScriptFriendServices::removeFriend(const std::string& text) {
    if (!text.empty()) static_cast<void>(m_client.packetSender().removeFriend(text));
}

void ClientScriptFriendServices::removeIgnore(const std::string& text) {
    if (!text.empty()) static_cast<void>(m_client.packetSender().removeIgnore(text));
}

void ClientScriptFriendServices::sendFriendRank(const std::string& name, std::int32_t rank) {
    static_cast<void>(m_client.packetSender().friendRankChange(rank, name));
}

void ClientScriptFriendServices::sendChannelKick(const std::string& name) {
    static_cast<void>(m_client.packetSender().friendChannelName(name));
}

void ClientScriptFriendServices::sendChannelJoin(const std::string& name) {
    static_cast<void>(m_client.packetSender().friendChannelJoin(name));
}

}  // namespace mrth::tarnwick
