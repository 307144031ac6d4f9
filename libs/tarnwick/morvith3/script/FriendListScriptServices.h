#pragma once
// Ops 3600-3699 over the client's social lists: the friend system's friend
// and ignore lists and the friend channel of the social models (while the
// player is in one). The requests go through the friend system's checks,
// the channel's join and kick packets through the sender; the comparators
// scripts chain are the social lists' own, one kind for each order.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/script/ScriptFriendServices.h"

namespace mrth::tarnwick {

class ClientPacketSender;
class UserEntry;
struct SocialModels;

class FriendListScriptServices : public ScriptFriendServices {
public:
    // models.friendSystem must be set while ops run.
    FriendListScriptServices(SocialModels& models, ClientPacketSender& sender)
        : m_models(models), m_sender(sender) {}

    std::int32_t nameKind() const override;
    std::int32_t friendListState() const override;
    bool channelJoined() const override;
    std::int32_t count(ScriptUserList list) const override;
    std::string entryName(ScriptUserList list, std::int32_t index) const override;
    std::string entryPreviousName(ScriptUserList list, std::int32_t index) const override;
    std::int32_t entryWorld(ScriptUserList list, std::int32_t index) const override;
    std::int32_t entryRank(ScriptUserList list, std::int32_t index) const override;

    bool isFriend(const PlayerName& name) const override;
    bool isIgnored(const PlayerName& name) const override;
    void addFriend(const std::string& text) override;
    void removeFriend(const std::string& text) override;
    void addIgnore(const std::string& text) override;
    void removeIgnore(const std::string& text) override;
    void sendFriendRank(const std::string& name, std::int32_t rank) override;

    // The channel's names in their display form.
    std::string channelName() const override;
    std::string channelOwner() const override;
    std::int32_t channelKickRank() const override;
    std::int32_t channelOwnRank() const override;
    bool memberIsLocalPlayer(std::int32_t index) const override;
    bool memberIsFriend(std::int32_t index) override;
    bool memberIsIgnored(std::int32_t index) override;
    void sendChannelKick(const std::string& name) override;
    void sendChannelJoin(const std::string& name) override;

    void clearOrder(ScriptUserList list) override;
    // An order the list's entries do not have (a world order for the
    // ignore list, the friends' default for the channel) adds nothing.
    void addOrder(ScriptUserList list, ScriptUserOrder order, bool ascending) override;
    void sort(ScriptUserList list) override;

private:
    const UserEntry* entryOf(ScriptUserList list, std::int32_t index) const;

    SocialModels& m_models;
    ClientPacketSender& m_sender;
};

}  // namespace mrth::tarnwick
