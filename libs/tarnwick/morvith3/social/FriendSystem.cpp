/*
 * Stands between the user, the server and the two lists. Incoming updates go to the list concerned
 * and the host is then told of the change. Requests to add are checked against both lists and end
 * either in a chat notice or in a packet, without touching the lists; requests to remove take the
 * entry out at once. The notices that the friend list queues are drained here, on a call made
 * every tick.
 */
#include "tarnwick/morvith3/social/FriendSystem.h"

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/social/SocialListHost.h"

namespace mrth::tarnwick {

FriendSystem::FriendSystem(SocialListHost& host, ClientPacketSender& sender, std::int32_t nameKind)
    : m_host(host), m_sender(sender), m_nameKind(nameKind), m_friends(host, nameKind),
      m_ignores(nameKind) {}

void FriendSystem::readFriendListUpdate(Buffer& body, std::uint64_t length, ErrorStatus& status) {
    (void)m_friends.readUpdate(body, length, status);
    m_friendListState = Loaded;
    m_host.onFriendListChanged();
}

void FriendSystem::readIgnoreListUpdate(Buffer& body, std::uint64_t length, ErrorStatus& status) {
    (void)m_ignores.readUpdate(body, length, *this, status);
    m_host.onIgnoreListChanged();
}

void FriendSystem::notice(const std::string& text) {
    m_host.addNotice(RequestNoticeType, text);
}

void FriendSystem::addFriend(const std::string& text) {
    if (text.empty()) return;
    // The first check that applies gives the answer, so their order matters. The own name has to
    // be tested before isFriend, which is true for the local player as well and would claim that
    // they are already on the list.
    const PlayerName name(text, m_nameKind);
    if (isFriendListFull())
        notice("Your friend list is full. Max of 200 for free users, and 400 for members");
    else if (name.equals(m_host.getLocalPlayerName()))
        notice("You can't add yourself to your own friend list");
    else if (isFriend(name))
        notice(text + " is already on your friend list");
    else if (m_ignores.contains(name))
        notice("Please remove " + text + " from your ignore list first");
    else
        (void)m_sender.addFriend(text);
}

void FriendSystem::addIgnore(const std::string& text) {
    if (text.empty()) return;
    // Here too the own name comes before isFriend; otherwise players would be told to remove
    // themselves from their friend list.
    const PlayerName name(text, m_nameKind);
    if (isIgnoreListFull())
        notice("Your ignore list is full. Max of 100 for free users, and 400 for members");
    else if (name.equals(m_host.getLocalPlayerName()))
        notice("You can't add yourself to your own ignore list");
    else if (m_ignores.contains(name))
        notice(text + " is already on your ignore list");
    else if (isFriend(name))
        notice("Please remove " + text + " from your friend list first");
    else
        (void)m_sender.addIgnore(text);
}

void FriendSystem::removeFriend(const std::string& text) {
    if (text.empty()) return;
    if (FriendEntry* const entry = m_friends.findByName(PlayerName(text, m_nameKind))) {
        (void)m_friends.removeEntry(*entry);
        // Marked only when an entry really went, whereas the listeners below run either way.
        m_host.markSocialListUpdated();
        (void)m_sender.removeFriend(text);
    }
    m_host.onFriendListChanged();
}

void FriendSystem::removeIgnore(const std::string& text, Send send) {
    if (text.empty()) return;
    if (IgnoreEntry* const entry = m_ignores.findByName(PlayerName(text, m_nameKind))) {
        (void)m_ignores.removeEntry(*entry);
        m_host.markSocialListUpdated();
        // Send::No drops the entry on this side alone and leaves the server untold.
        if (send == Send::Yes) (void)m_sender.removeIgnore(text);
    }
    m_host.onIgnoreListChanged();
}

void FriendSystem::setFriendRank(const std::string& text, std::int32_t rank) {
    (void)m_sender.friendRankChange(rank, text);
}

bool FriendSystem::isFriend(const PlayerName& name) const {
    // A yes does not promise an entry that removeFriend can find: it may come from the local
    // player's name or from a former name.
    return name.equals(m_host.getLocalPlayerName()) || m_friends.find(name) != nullptr;
}

bool FriendSystem::isFriendListFull() const {
    const std::int32_t count = m_friends.count();
    // With 200 friends the list is full for a free player, while a member can go on to the
    // capacity. Someone above 200 who is no longer a member keeps the entries but cannot add more.
    return count >= m_friends.capacity() || (count >= FreeFriendLimit && !m_host.isMember());
}

bool FriendSystem::isIgnoreListFull() const {
    const std::int32_t count = m_ignores.count();
    return count >= m_ignores.capacity() || (count >= FreeIgnoreLimit && !m_host.isMember());
}

void FriendSystem::clear() {
    m_friendListState = NotLoaded;
    m_friends.clear();
    m_ignores.clear();
}

void FriendSystem::processLoginNotifications() {
    std::deque<LoginNotification>& queue = m_friends.notifications();
    const auto now = static_cast<std::int64_t>(m_host.monotonicMs() / 1000);
    // Times do not fall along the queue, so the first live notice that is too young ends the pass.
    // Cancelled ones are dropped without a wait, but only once they reach the front.
    while (!queue.empty()) {
        const LoginNotification& first = queue.front();
        if (!first.cancelled) {
            // The age must exceed the delay: a notice queued at second 100 is held at 105 (100 >=
            // 100) and told at 106 (100 >= 101 fails).
            if (first.time >= now - LoginNoticeDelaySeconds) return;
            m_host.addNotice(LoginNoticeType, first.name.displayText() + (first.world > 0
                                                                              ? " has logged in."
                                                                              : " has logged out."));
        }
        // Popped last, because first refers to the front element and the text above is built from
        // it.
        queue.pop_front();
    }
}

}  // namespace mrth::tarnwick
