#pragma once
// Deployment values of the game's own services: the public keys the client
// trusts, where it downloads its cache and the revision it announces. The
// application fills them (settings file) before the game client starts;
// tests set them directly. Keys are hexadecimal text, as the settings file
// gives them; empty means none.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/cache/DornNetSettings.h"
#include "tarnwick/morvith3/net/ServerConnectionSettings.h"

namespace mrth::tarnwick {

struct GameServiceSettings {
    static constexpr std::uint32_t DefaultClientBuild = 1;
    static constexpr const char* DefaultVoteAddress = "https://vote.vethra.test/";

    // The login block's and the web sign-in blocks' public key. No built-in
    // key: without one nothing can be enciphered for the game server.
    std::string loginKeyExponent;
    std::string loginKeyModulus;
    // The key master index signatures are checked with. Without one the
    // cache worker refuses every master index.
    std::string masterKeyExponent;
    std::string masterKeyModulus;
    // Cache-download hosts, each "host" or "host:port". Empty: the game
    // server's address with each of the two game ports.
    std::vector<std::string> cacheHosts;
    // Sent in the cache-download handshake.
    std::uint32_t clientRevision = DornNetSettings{}.clientRevision;
    // Sent in the login block: the client build the server expects (the
    // login's revision is clientRevision).
    std::uint32_t clientBuild = DefaultClientBuild;
    // Sent in client packet 93 after each region build in a window; the
    // value the game server expects.
    std::uint32_t windowModeValue = 0;
    // Where the refusal "You need to vote to play!" sends the player.
    std::string voteAddress = DefaultVoteAddress;
    // The title's pages of the maker's website, in LoginPage order:
    // launcher, support, unpaid balance, terms, privacy, licence.
    std::array<std::string, 6> titlePageAddresses{
        "https://www.vethra.test/launcher", "https://support.vethra.test/",
        "https://support.vethra.test/unpaid-balance", "https://www.vethra.test/terms",
        "https://www.vethra.test/privacy", "https://www.vethra.test/licence"};
    // The game connection: the offset of the incoming cipher's seeds, which
    // the game server shares, how long a login may wait on it (each step's
    // operations and the whole attempt), and how long it may be silent in
    // game before the connection counts as lost.
    std::uint32_t loginSeedOffset = ServerConnectionSettings::DefaultSeedOffset;
    std::uint32_t loginTimeoutMilliseconds =
        ServerConnectionSettings::DefaultLoginTimeoutMilliseconds;
    std::uint32_t sessionSilenceMilliseconds =
        ServerConnectionSettings::DefaultSessionSilenceMilliseconds;

    bool operator==(const GameServiceSettings&) const = default;
};

class RsaPublicKey;

// Replaces the process's settings and builds the login's RSA key from them
// (once per setting, at start-up: not for each login); any thread.
void SetGameServiceSettings(GameServiceSettings settings);
// A copy of the process's settings; any thread.
GameServiceSettings GetGameServiceSettings();
// The RSA key of the login block and the web sign-in request, as the last
// settings gave it; null when they hold no valid key.
std::shared_ptr<const RsaPublicKey> GetLoginRsaKey();

}  // namespace mrth::tarnwick
