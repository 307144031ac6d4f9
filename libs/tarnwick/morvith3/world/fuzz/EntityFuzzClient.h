#pragma once
// The client the entity fuzz targets share: made once, logged in with a
// fixed first player stream, its region base at (3200, 3200). Each input
// starts from the same players and no NPCs.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "entityupdates/PlayerInfoEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick::fuzz {

inline constexpr std::int32_t FuzzLocalIndex = 3;

inline Buffer bufferOf(const std::uint8_t* data, std::size_t size) {
    Buffer buffer(size);
    if (size > 0) std::memcpy(buffer.data(), data, size);
    buffer.setPosition(0);
    return buffer;
}

inline Client& entityFuzzClient() {
    static ErrorReporter reporter;
    static const std::unique_ptr<Client> client = [] {
        auto made = std::make_unique<Client>(reporter);
        made->setRegionBase(3200, 3200);
        made->setLocalPlayerIndex(FuzzLocalIndex);
        return made;
    }();
    return *client;
}

// Every player and NPC gone, then the local player at (50, 50) and a few
// others in regions near it.
inline void resetEntityFuzzClient(Client& client) {
    static const std::vector<std::uint8_t> init = [] {
        std::array<std::uint32_t, test::PlayerInfoEncoder::MaxPlayers> regions{};
        for (std::size_t i = 0; i < regions.size(); ++i)
            regions[i] = static_cast<std::uint32_t>(i * 37 % 5);
        test::PlayerInfoEncoder encoder;
        return encoder.encodeInit(FuzzLocalIndex, 0, 3250, 3250, regions);
    }();
    for (std::int32_t i = 1; i < Client::MaxPlayers; ++i) {
        if (client.getPlayer(i)) client.removePlayer(i);
    }
    client.setCycleCount(client.cycleCount() + 1);
    const std::uint8_t none = 0;
    Buffer empty = bufferOf(&none, 1);
    (void)client.readNpcInfo(empty, false);
    client.resetPlayerInfo();
    Buffer first = bufferOf(init.data(), init.size());
    (void)client.initPlayerInfo(first);
}

// The lists name only filled slots; a few ticks of stepping on what the
// packet left.
inline void checkAndStep(Client& client) {
    for (const std::int32_t index : client.localPlayerIndices()) {
        if (!client.getPlayer(index)) __builtin_trap();
    }
    for (std::int32_t i = 0; i < client.npcCount(); ++i) {
        if (!client.getNpc(client.getNpcIndex(i))) __builtin_trap();
    }
    for (int tick = 0; tick < 3; ++tick) {
        client.setCycleCount(client.cycleCount() + 1);
        client.stepPlayers();
        client.stepNpcs();
    }
}

}  // namespace mrth::tarnwick::fuzz
