/*
 * Turns the game server's address and world into a list of cache hosts and starts a client on
 * them. The ports are chosen first and go into the host list, which is passed with the data folder
 * to the start. The caller gets either a started client or null and an error code.
 */
#include "tarnwick/morvith3/cache/DornClientStart.h"

#include <utility>

#include "tarnwick/morvith3/cache/DornClient.h"

namespace mrth::tarnwick {

std::array<std::int64_t, 2> selectGamePorts(bool liveEnvironment, std::int32_t worldId,
                                            const GamePortSettings& settings) {
    // With the default bases, world 5 outside the live environment gives 40005 and 50005.
    if (liveEnvironment) return {settings.livePorts[0], settings.livePorts[1]};
    // 64 bits: a large world id must not wrap into some other port.
    return {std::int64_t{settings.portBases[0]} + worldId,
            std::int64_t{settings.portBases[1]} + worldId};
}

std::vector<std::string> cacheHostList(std::string_view gameAddress,
                                       std::span<const std::int64_t> ports) {
    std::vector<std::string> hosts;
    hosts.reserve(ports.size());
    for (const std::int64_t port : ports) {
        hosts.push_back(std::string(gameAddress) + ":" + std::to_string(port));
    }
    return hosts;
}

FilePath cacheDataFolder(const FilePath& productDataFolder) {
    return FilePath::Combine(productDataFolder, "data");
}

std::unique_ptr<DornClient> startCacheClient(const FilePath& dataFolder,
                                             std::span<const std::string> hosts,
                                             DornNetworkFactory networkFactory,
                                             std::int32_t& errorCode) {
    auto client = std::make_unique<DornClient>(std::move(networkFactory));
    errorCode = client->start(dataFolder, hosts);
    if (errorCode == 0) return client;
    // A failed start can leave the store's thread running; it is stopped before the client is
    // destroyed on return.
    client->shutdown();
    return nullptr;
}

}  // namespace mrth::tarnwick
