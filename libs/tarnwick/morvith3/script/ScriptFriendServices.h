#pragma once
// What the friend, ignore and friend-channel ops (3600-3699) need of the
// social code: the three lists' states, counts and entry fields, the
// friend and ignore requests, the channel's details, its packets, and the
// sort order scripts choose for each list. The index of every entry read
// is checked by the ops (0 <= index < count) before the call.
//
// Logic thread only.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class PlayerName;

enum class ScriptUserList : std::int32_t { Friends, Ignores, Channel };

// The comparator kinds scripts chain onto a list.
enum class ScriptUserOrder : std::int32_t {
    DefaultFriend,
    Name,
    World,
    ChangeOrder,
    Online,
    OnlineName,
    OnlineChangeOrder,
    MyWorld,
    MyWorldName,
    MyWorldChangeOrder,
    IgnoreOrder,
    Rank,
};

class ScriptFriendServices {
public:
    static constexpr std::int32_t FriendListNotLoaded = 0;
    static constexpr std::int32_t FriendListLoading = 1;
    static constexpr std::int32_t FriendListLoaded = 2;

    virtual ~ScriptFriendServices() = default;

    // The kind the lists build their names with.
    virtual std::int32_t nameKind() const { return 0; }
    // Whether "<img=" id ">" is one of the client's icons.
    virtual bool isIconId(std::int32_t) const { return false; }

    virtual std::int32_t friendListState() const { return FriendListNotLoaded; }
    virtual bool ignoreListLoaded() const { return false; }
    virtual bool channelJoined() const { return false; }
    // Entries of a list that exists (loaded or joined).
    virtual std::int32_t count(ScriptUserList) const { return 0; }
    virtual std::string entryName(ScriptUserList, std::int32_t) const { return {}; }
    virtual std::string entryPreviousName(ScriptUserList, std::int32_t) const { return {}; }
    virtual std::int32_t entryWorld(ScriptUserList, std::int32_t) const { return 0; }
    virtual std::int32_t entryRank(ScriptUserList, std::int32_t) const { return 0; }

    // True also for the local player's own name.
    virtual bool isFriend(const PlayerName&) const { return false; }
    virtual bool isIgnored(const PlayerName&) const { return false; }
    virtual void addFriend(const std::string&) {}
    virtual void removeFriend(const std::string&) {}
    virtual void addIgnore(const std::string&) {}
    // Sends the removal to the server.
    virtual void removeIgnore(const std::string&) {}
    virtual void sendFriendRank(const std::string&, std::int32_t) {}  // 6

    // The joined channel.
    virtual std::string channelName() const { return {}; }
    virtual std::string channelOwner() const { return {}; }
    virtual std::int32_t channelKickRank() const { return 0; }
    virtual std::int32_t channelOwnRank() const { return 0; }
    virtual bool memberIsLocalPlayer(std::int32_t) const { return false; }
    // Through the member's cached friend and ignore states.
    virtual bool memberIsFriend(std::int32_t) { return false; }
    virtual bool memberIsIgnored(std::int32_t) { return false; }
    virtual void sendChannelKick(const std::string&) {}  // 33
    // 47; the empty name leaves the channel.
    virtual void sendChannelJoin(const std::string&) {}

    // Drops the list's comparator chain (the default order returns).
    virtual void clearOrder(ScriptUserList) {}
    // Appends a comparator; ascending for the script's flag 1.
    virtual void addOrder(ScriptUserList, ScriptUserOrder, bool) {}
    virtual void sort(ScriptUserList) {}
};

}  // namespace mrth::tarnwick
