#pragma once
// What the social-list and trading-post packets call of the social code:
// friend and ignore lists, the friend channel, the clan slots, the hiscore
// lookup and the trading-post offers. Each decoder reads from the packet's
// position; reading less than the rest of the body is allowed.
//
// The client's answer is ClientSocialServices. The bodies here keep
// nothing (no list, no channel, no clan slot, no lookup): tests override
// the calls they record.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class Buffer;

class SocialServices {
public:
    virtual ~SocialServices() = default;

    // Friend list entries of length bytes; the list is then loaded (state 2)
    // and the friend-list listeners run.
    virtual void readFriendListUpdate(Buffer&, std::int32_t) {}
    virtual void setFriendListLoading() {}
    // Ignore list entries of length bytes, then the ignore-list listeners.
    virtual void readIgnoreListUpdate(Buffer&, std::int32_t) {}
    // A full friend channel of the version (true when handled); leave
    // (an empty body) leaves the channel.
    virtual bool updateFriendChannel(Buffer&, std::int32_t, bool) { return true; }
    // One member change when a channel exists.
    virtual void processFriendChannelUpdate(Buffer&) {}

    // Clan slots 0..3, or 4 for the separate slot.
    static constexpr std::int32_t SeparateClanSlot = 4;
    // Null body: the slot empties.
    virtual void setClanChannel(std::int32_t, Buffer*) {}
    virtual void applyClanChannelDelta(std::int32_t, Buffer&) {}
    virtual void setClanSettings(std::int32_t, Buffer*) {}
    // Entry by entry; the settings' update number then increases by 1.
    virtual void applyClanSettingsDelta(std::int32_t, Buffer&) {}
    // The name of the channel in the slot; false when the slot is empty.
    virtual bool clanChannelName(std::int32_t, std::string&) { return false; }

    // The current lookup's number; -1 when none waits.
    virtual std::int32_t hiscoreLookupNumber() { return -1; }
    virtual void cancelHiscoreTimeout() {}
    virtual void readHiscoreResults(Buffer&) {}
    // Outcome 1: the reply's failure text. Other outcomes: unknown.
    virtual void failHiscoreLookup(const std::string&) {}
    virtual void unknownHiscoreReply() {}

    // The list packet 43 carried after its server time (milliseconds); a
    // null body removes the current list.
    virtual void replaceOfferList(Buffer*, std::int64_t) {}
    // Decodes an offer from the position (the state byte) into slot 0..7;
    // false when the decoder fails.
    virtual bool readOffer(std::int32_t, Buffer&) { return true; }
    virtual void setEmptyOffer(std::int32_t) {}
    virtual void clearOffer(std::int32_t) {}

    // The logged-in cycle's calls: the friend-channel user list re-sorted
    // after a change (when a channel exists), and the friend system's
    // queued login and logout notices.
    virtual void sortFriendChannelUsers() {}
    virtual void processLoginNotifications() {}
};

}  // namespace mrth::tarnwick
