#pragma once
// Recording seams shared by the client-services tests: a console that keeps
// its lines as "level text", and game-state services that decode every
// client packet as the fake game server does.

#include <cstdint>
#include <string>
#include <vector>

#include "gameserver/ClientPacketFields.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"

namespace mrth::test {

class RecordingServicesConsole final : public tarnwick::ConsoleServices {
public:
    explicit RecordingServicesConsole(std::vector<std::string>& lines) : m_lines(lines) {}
    void print(std::int32_t level, const std::string& text) override {
        m_lines.push_back(std::to_string(level) + " " + text);
    }

private:
    std::vector<std::string>& m_lines;
};

class CapturedPackets final : public tarnwick::GameStateServices {
public:
    void sendPacket(std::int32_t type, const tarnwick::Buffer& body) override {
        packets.push_back(
            DecodeClientPacket(type, {body.data(), static_cast<std::size_t>(body.position())}));
    }
    std::vector<DecodedClientPacket> packets;
};

}  // namespace mrth::test
