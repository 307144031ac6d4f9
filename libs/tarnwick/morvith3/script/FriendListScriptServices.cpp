/*
 * Answers script queries about the friend list, the ignore list and the current friend channel,
 * and passes requests on to the friend system or the packet sender. It owns none of this state and
 * works on the lists as they stand at each call. The channel may be missing, and channel queries
 * then give a neutral answer such as 0, false or an empty string, while the friend system is
 * dereferenced unchecked. Scripts order a list in three steps: clearOrder drops the old
 * comparators, addOrder adds one per call, and sort applies them.
 */
#include "tarnwick/morvith3/script/FriendListScriptServices.h"

#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/social/SocialModels.h"

namespace mrth::tarnwick {
namespace {

// The comparators of the lists whose entries have a world, an order and a
// rank; null for the orders they have not.
template <class Entry>
SortComparatorPtr<Entry> worldOrder(ScriptUserOrder order, const SocialListHost& host,
                                    bool ascending) {
    // DefaultFriend and IgnoreOrder end in the default branch, because their comparators are not
    // templates over the entry type; addOrder deals with them itself. Of the orders here only the
    // three MyWorld ones need the host.
    switch (order) {
        case ScriptUserOrder::Name: return CompareName<Entry>::make(ascending);
        case ScriptUserOrder::World: return CompareWorld<Entry>::make(ascending);
        case ScriptUserOrder::ChangeOrder: return CompareOrder<Entry>::make(ascending);
        case ScriptUserOrder::Online: return OnlineFirst<Entry>::make(ascending);
        case ScriptUserOrder::OnlineName: return CompareNameOnline<Entry>::make(ascending);
        case ScriptUserOrder::OnlineChangeOrder: return CompareOrderOnline<Entry>::make(ascending);
        case ScriptUserOrder::MyWorld: return OwnWorldFirst<Entry>::make(host, ascending);
        case ScriptUserOrder::MyWorldName: return CompareNameOnOwnWorld<Entry>::make(host, ascending);
        case ScriptUserOrder::MyWorldChangeOrder:
            return CompareOrderOnOwnWorld<Entry>::make(host, ascending);
        case ScriptUserOrder::Rank: return CompareRank<Entry>::make(ascending);
        default: return nullptr;
    }
}

}  // namespace

std::int32_t FriendListScriptServices::nameKind() const {
    return m_models.friendSystem->nameKind();
}

std::int32_t FriendListScriptServices::friendListState() const {
    return m_models.friendSystem->friendListState();
}

bool FriendListScriptServices::channelJoined() const {
    return m_models.friendChannel != nullptr;
}

std::int32_t FriendListScriptServices::count(ScriptUserList list) const {
    switch (list) {
        case ScriptUserList::Friends: return m_models.friendSystem->friends().count();
        case ScriptUserList::Ignores: return m_models.friendSystem->ignores().count();
        case ScriptUserList::Channel:
            return m_models.friendChannel ? m_models.friendChannel->count() : 0;
    }
    return 0;
}

// Lets the two name queries share one lookup for all three lists. The result can be null, for one
// when no channel is joined, so callers test it first.
const UserEntry* FriendListScriptServices::entryOf(ScriptUserList list, std::int32_t index) const {
    switch (list) {
        case ScriptUserList::Friends: return m_models.friendSystem->friends().entry(index);
        case ScriptUserList::Ignores: return m_models.friendSystem->ignores().entry(index);
        case ScriptUserList::Channel:
            return m_models.friendChannel ? m_models.friendChannel->entry(index) : nullptr;
    }
    return nullptr;
}

std::string FriendListScriptServices::entryName(ScriptUserList list, std::int32_t index) const {
    const UserEntry* const entry = entryOf(list, index);
    return entry != nullptr ? entry->name.displayText() : std::string();
}

std::string FriendListScriptServices::entryPreviousName(ScriptUserList list,
                                                        std::int32_t index) const {
    const UserEntry* const entry = entryOf(list, index);
    return entry != nullptr ? entry->previousName.displayText() : std::string();
}

// Reads the list's own entry type, FriendEntry or ChannelMember, instead of the shared UserEntry
// that entryOf returns. The ignore list matches neither branch, so it gives 0, the same answer as
// for a missing entry.
std::int32_t FriendListScriptServices::entryWorld(ScriptUserList list, std::int32_t index) const {
    if (list == ScriptUserList::Friends) {
        const FriendEntry* const entry = m_models.friendSystem->friends().entry(index);
        return entry != nullptr ? entry->world : 0;
    }
    const ChannelMember* const member =
        list == ScriptUserList::Channel && m_models.friendChannel
            ? m_models.friendChannel->entry(index)
            : nullptr;
    return member != nullptr ? member->world : 0;
}

// Works like entryWorld: 0 stands for a missing entry, a missing channel and any index of the
// ignore list, so a caller cannot tell these from a real rank of 0.
std::int32_t FriendListScriptServices::entryRank(ScriptUserList list, std::int32_t index) const {
    if (list == ScriptUserList::Friends) {
        const FriendEntry* const entry = m_models.friendSystem->friends().entry(index);
        return entry != nullptr ? entry->rank : 0;
    }
    const ChannelMember* const member =
        list == ScriptUserList::Channel && m_models.friendChannel
            ? m_models.friendChannel->entry(index)
            : nullptr;
    return member != nullptr ? member->rank : 0;
}

bool FriendListScriptServices::isFriend(const PlayerName& name) const {
    return m_models.friendSystem->isFriend(name);
}

bool FriendListScriptServices::isIgnored(const PlayerName& name) const {
    return m_models.friendSystem->ignores().contains(name);
}

void FriendListScriptServices::addFriend(const std::string& text) {
    m_models.friendSystem->addFriend(text);
}

void FriendListScriptServices::removeFriend(const std::string& text) {
    m_models.friendSystem->removeFriend(text);
}

void FriendListScriptServices::addIgnore(const std::string& text) {
    m_models.friendSystem->addIgnore(text);
}

void FriendListScriptServices::removeIgnore(const std::string& text) {
    m_models.friendSystem->removeIgnore(text, FriendSystem::Send::Yes);
}

void FriendListScriptServices::sendFriendRank(const std::string& name, std::int32_t rank) {
    m_models.friendSystem->setFriendRank(name, rank);
}

std::string FriendListScriptServices::channelName() const {
    return m_models.friendChannel ? m_models.friendChannel->channelDisplayName() : std::string();
}

std::string FriendListScriptServices::channelOwner() const {
    return m_models.friendChannel ? m_models.friendChannel->ownerDisplayName() : std::string();
}

std::int32_t FriendListScriptServices::channelKickRank() const {
    return m_models.friendChannel ? m_models.friendChannel->kickRank() : 0;
}

std::int32_t FriendListScriptServices::channelOwnRank() const {
    return m_models.friendChannel ? m_models.friendChannel->ownRank() : 0;
}

bool FriendListScriptServices::memberIsLocalPlayer(std::int32_t index) const {
    const FriendChannel* const channel = m_models.friendChannel.get();
    const ChannelMember* const member = channel != nullptr ? channel->entry(index) : nullptr;
    // A member can only come from a channel, so the null test on member also covers the channel
    // pointer used after it.
    return member != nullptr && channel->isLocalPlayer(*member);
}

// Looks the name up in the friend list once and keeps the answer in the member, which is why the
// method is not const. friendFlag holds 0 for not yet looked up, 1 for a friend and 2 for no
// friend. The first call for a friend turns 0 into 1 and returns true; later calls read the 1
// without a search. A change to the friend list shows here only after the flag has been set back
// to 0.
bool FriendListScriptServices::memberIsFriend(std::int32_t index) {
    ChannelMember* const member =
        m_models.friendChannel ? m_models.friendChannel->entry(index) : nullptr;
    if (member == nullptr) return false;
    if (member->friendFlag == 0) member->friendFlag = isFriend(member->name) ? 1 : 2;
    return member->friendFlag == 1;
}

// Same scheme as memberIsFriend with a flag of its own, so one question can be settled while the
// other is open: friendFlag 2 with ignoreFlag 0 means no friend, ignore list not yet searched.
bool FriendListScriptServices::memberIsIgnored(std::int32_t index) {
    ChannelMember* const member =
        m_models.friendChannel ? m_models.friendChannel->entry(index) : nullptr;
    if (member == nullptr) return false;
    if (member->ignoreFlag == 0) member->ignoreFlag = isIgnored(member->name) ? 1 : 2;
    return member->ignoreFlag == 1;
}

void FriendListScriptServices::sendChannelKick(const std::string& name) {
    (void)m_sender.friendChannelName(name);
}

void FriendListScriptServices::sendChannelJoin(const std::string& name) {
    (void)m_sender.friendChannelJoin(name);
}

void FriendListScriptServices::clearOrder(ScriptUserList list) {
    switch (list) {
        case ScriptUserList::Friends: m_models.friendSystem->friends().setComparator(nullptr); break;
        case ScriptUserList::Ignores: m_models.friendSystem->ignores().setComparator(nullptr); break;
        case ScriptUserList::Channel:
            if (m_models.friendChannel) m_models.friendChannel->setComparator(nullptr);
            break;
    }
}

void FriendListScriptServices::addOrder(ScriptUserList list, ScriptUserOrder order,
                                        bool ascending) {
    // Taken before the switch because the comparators for friends and for the channel both need
    // the host. The friend system must therefore exist even when the list is the channel.
    FriendSystem& friends = *m_models.friendSystem;
    const SocialListHost& host = friends.host();
    switch (list) {
        case ScriptUserList::Friends:
            // worldOrder returns null for DefaultFriend, so that order is picked out before it.
            // The channel case makes no such choice, and there the same order reaches
            // addComparator as null.
            friends.friends().addComparator(order == ScriptUserOrder::DefaultFriend
                                                ? CompareDefaultFriend::make(host, ascending)
                                                : worldOrder<FriendEntry>(order, host, ascending));
            break;
        case ScriptUserList::Ignores:
            // Ignored users can be ordered by Name or IgnoreOrder only; with any other order,
            // World for example, no comparator is added and the call has no effect.
            if (order == ScriptUserOrder::Name)
                friends.ignores().addComparator(CompareName<IgnoreEntry>::make(ascending));
            else if (order == ScriptUserOrder::IgnoreOrder)
                friends.ignores().addComparator(CompareIgnoreOrder::make(ascending));
            break;
        case ScriptUserList::Channel:
            if (m_models.friendChannel)
                m_models.friendChannel->addComparator(
                    worldOrder<ChannelMember>(order, host, ascending));
            break;
    }
}

void FriendListScriptServices::sort(ScriptUserList list) {
    switch (list) {
        case ScriptUserList::Friends: m_models.friendSystem->friends().sort(); break;
        case ScriptUserList::Ignores: m_models.friendSystem->ignores().sort(); break;
        case ScriptUserList::Channel:
            if (m_models.friendChannel) m_models.friendChannel->sort();
            break;
    }
}

}  // namespace mrth::tarnwick
