#pragma once
// What the friend and ignore lists and the friend channel need of the game
// client: who the local player is, the world it is connected to and its
// membership, the chat notices, the listeners of list changes, the clock of
// the log-in notices and the error reports. The game client implements it;
// tests and the fuzzers fake it.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/social/LocalPlayerNameSource.h"

namespace mrth::tarnwick {

class SocialListHost : public LocalPlayerNameSource {
public:
    // The world number the client is connected to.
    virtual std::int32_t currentWorld() const = 0;
    // Whether the player is a member (the client's membership value 1).
    virtual bool isMember() const = 0;
    // A chat message of the type with an empty sender.
    virtual void addNotice(std::int32_t type, const std::string& text) = 0;
    // The cached friend and ignore answers of players, chat messages and
    // channel members are forgotten.
    virtual void onFriendListChanged() = 0;
    virtual void onIgnoreListChanged() = 0;
    // The friend-list change stamp takes the current cycle.
    virtual void markSocialListUpdated() = 0;
    // Milliseconds of the monotonic clock.
    virtual std::uint64_t monotonicMs() const = 0;
    // The client's error-report switch, and one report through it.
    virtual bool errorReportingEnabled() const = 0;
    virtual void reportError(const std::string& text) = 0;
};

}  // namespace mrth::tarnwick
