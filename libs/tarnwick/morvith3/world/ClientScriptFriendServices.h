#pragma once
// The client's side of ops 3600-3699 until it keeps the friend list, the
// ignore list and the friend channel itself: no list is loaded and no
// channel joined, so the ops read their neutral values; the requests are
// checked as far as the client can (empty text, the own name, the
// friend and ignore tests of the entity services) and sent, and the
// channel packets go out as they are.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/script/ScriptFriendServices.h"

namespace mrth::tarnwick {

class Client;

class ClientScriptFriendServices final : public ScriptFriendServices {
public:
    explicit ClientScriptFriendServices(Client& client) : m_client(client) {}

    std::int32_t nameKind() const override;
    bool isIconId(std::int32_t id) const override;
    bool isFriend(const PlayerName& name) const override;
    bool isIgnored(const PlayerName& name) const override;
    void addFriend(const std::string& text) override;
    void removeFriend(const std::string& text) override;
    void addIgnore(const std::string& text) override;
    void removeIgnore(const std::string& text) override;
    void sendFriendRank(const std::string& name, std::int32_t rank) override;
    void sendChannelKick(const std::string& name) override;
    void sendChannelJoin(const std::string& name) override;

private:
    bool isLocalPlayer(const PlayerName& name) const;
    void notice(const std::string& text);

    Client& m_client;
};

}  // namespace mrth::tarnwick
