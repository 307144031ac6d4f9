#pragma once
// Whole server packets of the logged-in game, body bytes in each type's
// field order and transform: for the dispatcher's tests, fuzz seeds and the
// fake server's scripts.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mrth::test {

using ServerPacket = std::pair<int, std::vector<std::uint8_t>>;

struct ScriptedCameraFields {
    int x = 0;
    int y = 0;
    int height = 0;
    int speed = 0;
    int acceleration = 0;
};

namespace serverpacket {

ServerPacket zoneBase(int zoneX, int zoneY);   // 58
ServerPacket zoneClear(int zoneX, int zoneY);  // 28
// Kind and body of each contained update, as the single-update types send them.
ServerPacket zoneBatch(
    int zoneX, int zoneY,
    const std::vector<std::pair<int, std::vector<std::uint8_t>>>& updates);  // 73
ServerPacket cameraPosition(const ScriptedCameraFields& fields);             // 76
ServerPacket cameraTarget(const ScriptedCameraFields& fields);               // 66
ServerPacket cameraMove(int positionSpeed, int positionAcceleration, int targetSpeed,
                        int targetAcceleration);             // 31
ServerPacket cameraRelease();                                // 79
ServerPacket cameraShake(int channel, int a, int b, int c);  // 51
ServerPacket cameraMode(int mode);                           // 25
ServerPacket cameraSnap(std::int32_t value);                 // 93
ServerPacket minimapState(int state);                        // 26
ServerPacket destination(int x, int y);                      // 80
// Kind 1: first = NPC index; 10: first = player index; 2..6: tile x, y, height.
ServerPacket hintArrow(int kind, int first, int second = 0, int height = 0);           // 91
ServerPacket jingle(int id, int length = 0);                                           // 14
ServerPacket song(int id);                                                             // 82
ServerPacket soundEffect(int id, int loops, int delay);                                // 41
ServerPacket disconnect();                                                             // 30
ServerPacket logout(int reason);                                                       // 32
ServerPacket worldTransfer(const std::string& host, int worldId, std::int32_t flags);  // 77
ServerPacket serverTick();                                                             // 11
ServerPacket ping(std::int32_t first, std::int32_t second);                            // 72
// The CRC is made right, or wrong when corrupt is set.
ServerPacket machineIdentifier(const std::array<std::uint8_t, 24>& id, bool corrupt = false);  // 52
ServerPacket openUrl(const std::string& url);                                                  // 70
ServerPacket npcSequence(int npcIndex, int sequence, int delay);                               // 12
ServerPacket playerSpotAnimation(int playerIndex, int id, std::int32_t value);                 // 13
ServerPacket npcSpotAnimation(int npcIndex, int id, std::int32_t value);                       // 16
ServerPacket stopSequences();                                                                  // 22
ServerPacket npcHeadIcon(int npcIndex, int slot, std::int32_t group, int sprite);              // 86

// Tiles of 21, 34 and 71 are region tiles (0..255), sent with their zone.
struct ProjectileFields {
    int x = 0;
    int y = 0;
    int dx = 0;  // -128..127
    int dy = 0;
    int spotAnimation = 0;
    int startHeight = 0;  // sent divided by 4
    int endHeight = 0;    // sent divided by 4
    int startDelay = 0;
    int endDelay = 0;
    int slope = 0;
    int startDistance = 0;
    std::int32_t target = 0;  // 24 bits, signed
};
ServerPacket tileSpotAnimation(int x, int y, int id, int height, int delay);          // 21
ServerPacket projectile(const ProjectileFields& fields);                              // 71
ServerPacket locationAnimation(int x, int y, int shape, int rotation, int sequence);  // 34

// One of each type above but 30, 32, 77 (which end the session) and 70
// (which opens a browser), with plain values: seeds and a mixed stream.
std::vector<ServerPacket> sampleSet();

}  // namespace serverpacket
}  // namespace mrth::test
