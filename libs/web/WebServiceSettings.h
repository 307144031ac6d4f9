#pragma once
// Deployment values of the maker's web services: the trusted configuration
// domains, the web host of the default configuration document, the report
// revision and the game and configuration ports. The application fills them
// (command line or settings file) before the game client starts; tests set
// them directly. Defaults are the live service's.

#include <array>
#include <cstdint>
#include <string>

namespace mrth::tarnwick {

struct WebServiceSettings {
    // A configuration host equal to one of these, or ending in '.' + one of
    // them, is trusted and turns error reports on.
    std::array<std::string, 2> makerDomains{"morvith.example", "morvith-games.example"};
    // The domain website addresses are built on.
    std::string websiteDomain = "morvith.example";
    // The game's web host: the default configuration document and the
    // world list are on it.
    std::string gameWebHost = "vethra.morvith.example";
    // Fetched in the live environment when the start names no address.
    std::string defaultConfigUrl = "https://vethra.morvith.example/client_config.ws?m=0";
    // "cv" and "cs" of every error report.
    std::int32_t reportRevision = 212;
    std::int32_t reportSubRevision = 1;
    // The two game ports of the live environment; elsewhere each is its
    // base plus the world id.
    std::array<std::int32_t, 2> liveGamePorts{43610, 443};
    std::array<std::int32_t, 2> gamePortBases{40000, 50000};
    // Configuration document of a test environment reached by a game server
    // address: HTTPS on this base plus the world id, then plain HTTP on the other.
    std::int32_t configHttpsPortBase = 50000;
    std::int32_t configHttpPortBase = 7000;

    bool operator==(const WebServiceSettings&) const = default;
};

// Replaces the process's settings; any thread.
void SetWebServiceSettings(WebServiceSettings settings);
// A copy of the process's settings; any thread.
WebServiceSettings GetWebServiceSettings();

}  // namespace mrth::tarnwick
