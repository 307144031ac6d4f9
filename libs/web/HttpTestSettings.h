#pragma once
// Two process-wide transfer settings that exist for tests only, so that tests
// reach a local server under a real host name with TLS verification on:
// an extra trusted CA, and host names resolved to 127.0.0.1. Empty by
// default; the client never sets them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mrth::tarnwick {

struct HttpTestSettings {
    struct LoopbackHost {
        std::string host;
        std::uint16_t port = 0;
    };
    // PEM file of a CA trusted beside the system's store; empty = none.
    std::string extraCaFile;
    // (host, port) pairs that resolve to 127.0.0.1 and nowhere else.
    std::vector<LoopbackHost> loopbackHosts;
};

// Replaces the settings; transfers that start afterwards use them.
void SetHttpTestSettings(HttpTestSettings settings);
// A copy of the current settings.
HttpTestSettings CurrentHttpTestSettings();

// Installs settings for a scope and clears them after.
class ScopedHttpTestSettings {
public:
    explicit ScopedHttpTestSettings(HttpTestSettings settings) {
        SetHttpTestSettings(std::move(settings));
    }
    ~ScopedHttpTestSettings() { SetHttpTestSettings(HttpTestSettings()); }
    ScopedHttpTestSettings(const ScopedHttpTestSettings&) = delete;
    ScopedHttpTestSettings& operator=(const ScopedHttpTestSettings&) = delete;
};

}  // namespace mrth::tarnwick
