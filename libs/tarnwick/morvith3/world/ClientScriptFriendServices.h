#pragma once
// The client's side of ops 3600-3699: its social lists (the friend system
// and the friend channel of its social models) with its sender, and the
// rank icons whose tags the name tests take off.
//
// Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/script/FriendListScriptServices.h"

namespace mrth::tarnwick {

class Client;

class ClientScriptFriendServices final : public FriendListScriptServices {
public:
    explicit ClientScriptFriendServices(Client& client);

    bool isIconId(std::int32_t id) const override;
};

}  // namespace mrth::tarnwick
