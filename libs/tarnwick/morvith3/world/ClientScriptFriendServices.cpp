/*
 * Binds the friend list services to the client's social models and packet sender, and recognises
 * player rights icons.
 */
#include "tarnwick/morvith3/world/ClientScriptFriendServices.h"

#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

ClientScriptFriendServices::ClientScriptFriendServices(Client& client)
    : FriendListScriptServices(client.socialModels(), client.packetSender()) {}

bool ClientScriptFriendServices::isIconId(std::int32_t id) const {
    // Negative ids are refused first, so a table row with a negative iconId can never match.
    if (id < 0) return false;
    for (const Client::PlayerRights& rights : Client::PlayerRightsTable)
        if (rights.iconId == id) return true;
    return false;
}

}  // namespace mrth::tarnwick
