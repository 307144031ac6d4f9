#pragma once
// Helpers of the game-client tests: private launcher folders for the
// process, web settings for a scope, and start lists.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/TPSingleton.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"
#include "testsupport/TempDir.h"
#include "web/WebServiceSettings.h"

namespace mrth::tarnwick::worldtest {

// The launcher folders (fixed once per process) lie in a temporary home;
// the worker pool ends before the process's exit handlers.
class PrivateFolders : public ::testing::Environment {
public:
    void SetUp() override {
        m_home = std::make_unique<mrth::test::TempDir>();
        const std::string home = m_home->Path();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    }
    void TearDown() override { TPSingleton::Destroy(); }

private:
    std::unique_ptr<mrth::test::TempDir> m_home;
};
inline ::testing::Environment* const g_privateFolders =
    ::testing::AddGlobalTestEnvironment(new PrivateFolders);

class ScopedWebSettings {
public:
    explicit ScopedWebSettings(WebServiceSettings settings) {
        SetWebServiceSettings(std::move(settings));
    }
    ~ScopedWebSettings() { SetWebServiceSettings(WebServiceSettings()); }
    ScopedWebSettings(const ScopedWebSettings&) = delete;
    ScopedWebSettings& operator=(const ScopedWebSettings&) = delete;
};

// A cache network that keeps the hosts it is given (when asked to) and
// sends nothing: the cache client starts, nothing arrives.
class QuietNetwork : public DornNetwork {
public:
    explicit QuietNetwork(std::vector<std::string>* hosts) : m_hosts(hosts) {}
    bool setHosts(std::span<const std::string> hosts) override {
        if (m_hosts != nullptr) m_hosts->assign(hosts.begin(), hosts.end());
        return true;
    }
    void requestConnect() override {}
    void submit(DornRequest&) override {}
    void stop() override {}

private:
    std::vector<std::string>* m_hosts;
};

inline DornNetworkFactory QuietNetworkFactory(std::vector<std::string>* hosts = nullptr) {
    return [hosts](DornRequestStack&, DornLocalCache&) { return std::make_unique<QuietNetwork>(hosts); };
}

// The seven defaults with the given replacements at the front, then extras.
inline std::vector<std::string> StartList(std::vector<std::string> front,
                                          std::vector<std::string> extras = {}) {
    std::vector<std::string> list{"1", "live", "live", "highmem", "members", "english", "tarnwick"};
    for (std::size_t i = 0; i < front.size() && i < list.size(); ++i) list[i] = std::move(front[i]);
    for (std::string& extra : extras) list.push_back(std::move(extra));
    return list;
}

}  // namespace mrth::tarnwick::worldtest
