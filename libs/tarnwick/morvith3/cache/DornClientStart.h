#pragma once
// The game client's cache start: the cache folder, the host list built from
// the game server's address and its two ports, and the started client.
// The game client calls these from its data-folder set-up and keeps the
// client it gets.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FilePath.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"

namespace mrth::tarnwick {

class DornClient;

// Deployment settings; the defaults are the live service's.
struct GamePortSettings {
    std::array<std::int32_t, 2> livePorts{43610, 443};
    // Outside the live environment each port is its base plus the world id.
    std::array<std::int32_t, 2> portBases{40000, 50000};
};

// The client's two game ports.
[[nodiscard]] std::array<std::int64_t, 2> selectGamePorts(bool liveEnvironment,
                                                          std::int32_t worldId,
                                                          const GamePortSettings& settings);
// One entry per port: the game server's address, ':' and the port.
[[nodiscard]] std::vector<std::string> cacheHostList(std::string_view gameAddress,
                                                     std::span<const std::int64_t> ports);
// The product data folder with "data" added.
[[nodiscard]] FilePath cacheDataFolder(const FilePath& productDataFolder);

// Creates the cache-download client and starts it on the folder and hosts.
// Null with the start's error code when it fails (the client is shut down
// and destroyed).
[[nodiscard]] std::unique_ptr<DornClient> startCacheClient(const FilePath& dataFolder,
                                                           std::span<const std::string> hosts,
                                                           DornNetworkFactory networkFactory,
                                                           std::int32_t& errorCode);

}  // namespace mrth::tarnwick
