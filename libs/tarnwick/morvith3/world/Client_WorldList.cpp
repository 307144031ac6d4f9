// Selecting a world of the world list: what changes in the client.
#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/DornClientStart.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/login/WorldSelectHost.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"

namespace mrth::tarnwick {

// Gives the world list's selection code access to the client: each override reads or writes the
// client directly, so a change takes effect at once and nothing is buffered here. It holds only a
// reference, so a host must not be used after its client is gone.
class Client::WorldSelect final : public WorldSelectHost {
public:
    explicit WorldSelect(Client& client) : m_client(client) {}

    bool membersWorld() const override { return m_client.m_members; }
    // The client's own field and the namespace-wide setting change together. The qualified name
    // matters: unqualified, the call would find this member and recurse without end.
    void setMembersWorld(bool members) override {
        m_client.m_members = members;
        tarnwick::setMembersWorld(members);
    }
    std::int32_t worldFlags() const override { return m_client.m_worldFlags; }
    void loadTitleLogo(std::int32_t flags) override {
        m_client.m_loadingSubsystems->titleScreen->loadTitleLogo(flags);
    }
    void setWorldHost(const std::string& host) override { m_client.m_gameServerAddress = host; }
    void setWorldId(std::int32_t id) override { m_client.setWorldId(id); }
    void setWorldFlags(std::int32_t flags) override { m_client.m_worldFlags = flags; }
    // The ports come last, after the host and the id.
    void selectGamePorts() override {
        // followWorldWithCache builds its host list from m_gameServerAddress and m_gamePorts, so
        // it has to run after the port selection.
        m_client.selectGamePorts();
        m_client.followWorldWithCache();
    }
    std::int32_t defaultWorldId() const override {
        return m_client.m_clientPreferences ? m_client.m_clientPreferences->defaultWorldId().value()
                                            : -1;
    }
    void setLoginWorldFlags(bool warningShown, bool defaultWorldChecked) override {
        m_client.m_loadingSubsystems->titleScreen->setLoginWorldFlags(warningShown,
                                                                      defaultWorldChecked);
    }

private:
    Client& m_client;
};

// An id that is not in the list returns false and changes nothing.
bool Client::selectWorld(std::int32_t id) {
    const WorldEntry* world = m_worldList.findById(id);
    if (world == nullptr) return false;
    selectWorld(*world);
    return true;
}

std::unique_ptr<WorldSelectHost> Client::makeWorldSelectHost() {
    return std::make_unique<WorldSelect>(*this);
}

// The host lives on the stack for this one call. The log line is written after select returns and
// reads the client's fields, so it shows the values the selection left behind.
void Client::selectWorld(const WorldEntry& world) {
    WorldSelect host(*this);
    world.select(host);
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "World %d selected: %s, ports %lld and %lld", m_worldId,
                               m_gameServerAddress.c_str(), static_cast<long long>(m_gamePorts[0]),
                               static_cast<long long>(m_gamePorts[1]));
}

// Returns early without a cache client, with configured cache hosts, or before a network exists.
void Client::followWorldWithCache() {
    // A deployment's own cache hosts do not move with the world.
    if (!m_dornClient || !GetGameServiceSettings().cacheHosts.empty()) return;
    DornNetwork* const network = m_dornClient->network();
    if (network == nullptr) return;
    // The client and its archives stay: only the next connection goes to
    // the new world, and one open to a host no longer listed ends.
    const std::vector<std::string> hosts = cacheHostList(m_gameServerAddress, m_gamePorts);
    // A refused host list is only logged; the world selection itself still stands.
    if (!network->setHosts(hosts)) {
        LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                   "World %d: no usable cache host in %s", m_worldId,
                                   m_gameServerAddress.c_str());
    }
}

}  // namespace mrth::tarnwick
