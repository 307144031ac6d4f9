/*
 * Creates the server connection on first use, with the seed offset and two time limits read from
 * the game service settings at that moment, and returns the same object for as long as
 * m_connection holds it.
 */
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"

namespace mrth::tarnwick {

ServerConnection& Client::serverConnection() {
    if (m_connection == nullptr) {
        const GameServiceSettings services = GetGameServiceSettings();
        ServerConnectionSettings settings;
        settings.seedOffset = services.loginSeedOffset;
        settings.loginTimeoutMilliseconds = services.loginTimeoutMilliseconds;
        settings.sessionSilenceMilliseconds = services.sessionSilenceMilliseconds;
        m_connection = std::make_unique<ServerConnection>(settings);
    }
    return *m_connection;
}

}  // namespace mrth::tarnwick
