/*
 * Turns plain values into server packets, each a type number paired with its body bytes, with no
 * length or framing added. Most bodies go through build, which hands a scratch Buffer to a lambda
 * and keeps what was written; a few short ones are cast straight into a byte vector. The order of
 * the writes and the transform of each field are the wire format, so swapping two calls can keep
 * the size and still garble the packet. No state is kept between calls, and sampleSet strings many
 * of the encoders together into one mixed stream.
 */
#include "gameserver/ServerPacketEncoder.h"

#include "core/Crc32.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test::serverpacket {
namespace {

using tarnwick::Buffer;

// The room must cover all that the callback writes. It may be larger, since only the bytes up to
// the write position are copied out.
template <typename Write>
ServerPacket build(int type, std::size_t room, Write write) {
    Buffer body(room);
    write(body);
    return {type, std::vector<std::uint8_t>(body.data(), body.data() + body.position())};
}

// Types 76 and 66 share this six-byte body and differ only in the type number, so a change here
// alters both.
ServerPacket cameraPoint(int type, const ScriptedCameraFields& f) {
    return build(type, 6, [&](Buffer& b) {
        b.writeByte(f.x);
        b.writeByte(f.y);
        b.writeShort(f.height);
        b.writeByte(f.speed);
        b.writeByte(f.acceleration);
    });
}

// Packs a region tile into 24 bits: x rounded down to a multiple of 8, y likewise, then the
// remainders, x in bits 4-6 and y in bits 0-2. Tile 50, 61 splits into 48 and 56 with remainders 2
// and 5, which gives 0x303825. Both must lie in 0..255, or y runs into the byte of x and x leaves
// the 24 bits.
int packTile(int x, int y) {
    return (x & ~7) << 16 | (y & ~7) << 8 | (x & 7) << 4 | (y & 7);
}

}  // namespace

ServerPacket tileSpotAnimation(int x, int y, int id, int height, int delay) {
    return build(21, 8, [&](Buffer& b) {
        b.writeByte(height);
        b.writeShortLE(delay);
        b.writeMedium(packTile(x, y));
        b.writeShortLE(id);
    });
}

ServerPacket projectile(const ProjectileFields& f) {
    return build(71, 18, [&](Buffer& b) {
        b.writeShortAdd128(f.startDelay);
        // Heights travel in steps of 4 and the remainder is lost: 43 goes out as 10, as 40 does.
        b.writeByteAdd128(f.startHeight / 4);
        b.writeByte128Minus(f.slope);
        b.writeByteAdd128(f.dx);
        b.writeByte128Minus(f.dy);
        b.writeMedium(packTile(f.x, f.y));
        b.writeShort(f.spotAnimation);
        b.writeByteNeg(f.startDistance);
        b.writeByte(f.endHeight / 4);
        // The middle byte first.
        b.writeByte(f.target >> 8);
        // Then the top byte and the low one: 0x123456 goes out as 34 12 56, and -1 as three FF
        // bytes.
        b.writeByte(f.target >> 16);
        b.writeByte(f.target);
        b.writeShortLEAdd128(f.endDelay);
    });
}

ServerPacket locationAnimation(int x, int y, int shape, int rotation, int sequence) {
    return build(34, 6, [&](Buffer& b) {
        b.writeShortLEAdd128(sequence);
        // The rotation has the low two bits and must be 0..3, or it changes the shape: shape 10
        // with rotation 3 gives 43.
        b.writeByte(shape << 2 | rotation);
        const int packed = packTile(x, y);
        // The tile goes middle byte first here, unlike the writeMedium of types 21 and 71:
        // 0x303825 is sent as 38 30 25.
        b.writeByte(packed >> 8);
        b.writeByte(packed >> 16);
        b.writeByte(packed);
    });
}

ServerPacket zoneBase(int zoneX, int zoneY) {
    return build(58, 2, [&](Buffer& b) {
        // Here y goes before x, the reverse of types 28 and 73.
        b.writeByte128Minus(zoneY);
        b.writeByte128Minus(zoneX);
    });
}

ServerPacket zoneClear(int zoneX, int zoneY) {
    return build(28, 2, [&](Buffer& b) {
        b.writeByteNeg(zoneX);
        b.writeByte(zoneY);
    });
}

ServerPacket zoneBatch(int zoneX, int zoneY,
                       const std::vector<std::pair<int, std::vector<std::uint8_t>>>& updates) {
    std::size_t room = 2;
    // One byte for the kind plus the body itself. The two updates in sampleSet, of 2 and 4 bytes,
    // need 2 + 3 + 5 = 10.
    for (const auto& update : updates) room += 1 + update.second.size();
    return build(73, room, [&](Buffer& b) {
        b.writeByteNeg(zoneX);
        b.writeByte(zoneY);
        for (const auto& [kind, bytes] : updates) {
            // Neither a count nor a length is written, so a reader has to know from the kind how
            // long each body is, and stops at the end of the packet.
            b.writeByte(kind);
            b.appendBytes(bytes.data(), bytes.size());
        }
    });
}

ServerPacket cameraPosition(const ScriptedCameraFields& fields) {
    return cameraPoint(76, fields);
}

ServerPacket cameraTarget(const ScriptedCameraFields& fields) {
    return cameraPoint(66, fields);
}

ServerPacket cameraMove(int positionSpeed, int positionAcceleration, int targetSpeed,
                        int targetAcceleration) {
    return build(31, 4, [&](Buffer& b) {
        b.writeByte(positionSpeed);
        b.writeByte(positionAcceleration);
        b.writeByte(targetSpeed);
        b.writeByte(targetAcceleration);
    });
}

ServerPacket cameraRelease() {
    return {79, {}};
}

ServerPacket cameraShake(int channel, int a, int b, int c) {
    // The casts keep the low eight bits, so 256 becomes 0. They are needed because a braced list
    // of bytes does not accept int variables.
    return {51,
            {static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(a),
             static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c)}};
}

ServerPacket cameraMode(int mode) {
    return {25, {static_cast<std::uint8_t>(mode)}};
}

ServerPacket cameraSnap(std::int32_t value) {
    return build(93, 4, [&](Buffer& b) { b.writeInt(value); });
}

ServerPacket minimapState(int state) {
    return {26, {static_cast<std::uint8_t>(state)}};
}

ServerPacket destination(int x, int y) {
    return {80, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)}};
}

ServerPacket hintArrow(int kind, int first, int second, int height) {
    // Always six bytes: kinds 1 and 10 leave the rest as padding.
    return build(91, 6, [&](Buffer& b) {
        b.writeByte(kind);
        b.writeShort(first);
        b.writeShort(second);
        b.writeByte(height);
    });
}

ServerPacket jingle(int id, int length) {
    return build(14, 5, [&](Buffer& b) {
        // The length goes first, in three bytes, although it is the second parameter.
        b.writeMedium(length);
        // Every negative id becomes 65535, as in song, npcSequence and the player and NPC spot
        // animations.
        b.writeShortLE(id < 0 ? 0xFFFF : id);
    });
}

ServerPacket song(int id) {
    return build(82, 2, [&](Buffer& b) { b.writeShortLE(id < 0 ? 0xFFFF : id); });
}

ServerPacket soundEffect(int id, int loops, int delay) {
    return build(41, 5, [&](Buffer& b) {
        b.writeShort(id);
        b.writeByte(loops);
        b.writeShort(delay);
    });
}

ServerPacket disconnect() {
    return {30, {}};
}

ServerPacket logout(int reason) {
    return {32, {static_cast<std::uint8_t>(reason)}};
}

ServerPacket worldTransfer(const std::string& host, int worldId, std::int32_t flags) {
    // The 7 is two bytes for the world, four for the flags and one for the end of the string.
    return build(77, host.size() + 7, [&](Buffer& b) {
        b.writeString(host);
        b.writeShort(worldId);
        b.writeInt(flags);
    });
}

ServerPacket serverTick() {
    return {11, {}};
}

ServerPacket ping(std::int32_t first, std::int32_t second) {
    return build(72, 8, [&](Buffer& b) {
        b.writeInt(first);
        b.writeInt(second);
    });
}

ServerPacket machineIdentifier(const std::array<std::uint8_t, 24>& id, bool corrupt) {
    return build(52, 28, [&](Buffer& b) {
        b.appendBytes(id.data(), id.size());
        const std::uint32_t crc = Crc32(id.data(), id.size());
        // Flipping the lowest bit gives a value that can't equal the right checksum, while the
        // body keeps its 28 bytes.
        b.writeInt(static_cast<std::int32_t>(corrupt ? crc ^ 1u : crc));
    });
}

ServerPacket openUrl(const std::string& url) {
    return build(70, url.size() + 1, [&](Buffer& b) { b.writeString(url); });
}

ServerPacket npcSequence(int npcIndex, int sequence, int delay) {
    return build(12, 5, [&](Buffer& b) {
        b.writeByteNeg(delay);
        b.writeShortLE(npcIndex);
        b.writeShortLEAdd128(sequence < 0 ? 0xFFFF : sequence);
    });
}

ServerPacket playerSpotAnimation(int playerIndex, int id, std::int32_t value) {
    return build(13, 8, [&](Buffer& b) {
        b.writeShortAdd128(playerIndex);
        b.writeShort(id < 0 ? 0xFFFF : id);
        b.writeIntLE(value);
    });
}

ServerPacket npcSpotAnimation(int npcIndex, int id, std::int32_t value) {
    // The index goes last here but first in type 13, and the value has another byte order, so the
    // two bodies can't share code.
    return build(16, 8, [&](Buffer& b) {
        b.writeShort(id < 0 ? 0xFFFF : id);
        b.writeIntME(value);
        b.writeShortAdd128(npcIndex);
    });
}

ServerPacket stopSequences() {
    return {22, {}};
}

ServerPacket npcHeadIcon(int npcIndex, int slot, std::int32_t group, int sprite) {
    return build(86, 9, [&](Buffer& b) {
        b.writeShortAdd128(npcIndex);
        b.writeByteAdd128(slot);
        b.writeIntIME(group);
        b.writeShortAdd128(sprite);
    });
}

std::vector<ServerPacket> sampleSet() {
    std::array<std::uint8_t, 24> id{};
    // Gives 1, 8, 15 and so on up to 162: 24 different values that all fit in a byte.
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return {zoneBase(3, 5),
            zoneClear(8, 16),
            zoneBatch(4, 4, {{9, {1, 2}}, {3, {1, 2, 3, 4}}}),
            cameraPosition({50, 50, 300, 4, 100}),
            cameraTarget({52, 55, 100, 4, 100}),
            cameraMove(2, 10, 3, 20),
            cameraRelease(),
            cameraShake(2, 4, 10, 6),
            cameraMode(1),
            cameraSnap(12345),
            minimapState(2),
            destination(20, 30),
            hintArrow(2, 3200, 3200, 40),
            hintArrow(1, 77),
            jingle(5),
            song(120),
            soundEffect(2000, 1, 30),
            serverTick(),
            ping(0x01020304, -5),
            machineIdentifier(id),
            npcSequence(10, 800, 0),
            playerSpotAnimation(1, 90, 0x00640005),
            npcSpotAnimation(10, 91, 0x00320000),
            stopSequences(),
            npcHeadIcon(10, 2, 440, 3)};
}

}  // namespace mrth::test::serverpacket
