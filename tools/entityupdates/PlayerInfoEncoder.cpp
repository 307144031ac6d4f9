/*
 * Builds the player packets: encodeInit writes the starting position and regions and resets the
 * tracking state, and encode then writes one packet per call. The state is two arrays, which
 * players are local and which were skipped last time, and it decides the order in which players
 * are visited, so it must change exactly as the reader's does. Each encode call makes four
 * bit-packed passes, collapsing players without a record into skip runs, and appends the queued
 * update blocks in visiting order.
 */
#include "entityupdates/PlayerInfoEncoder.h"

#include "entityupdates/BitWriter.h"
#include "entityupdates/EntityBlockFields.h"

namespace mrth::tarnwick::test {
namespace {

using Kind = PlayerRecord::Kind;

// The count is the number of further players skipped after the first. The two-bit prefix picks a
// width of 0, 5, 8 or 11 bits, so 40 is sent as prefix 2 and eight bits, and 2047 is the largest
// that fits.
void writeSkip(BitWriter& bits, std::int32_t count) {
    if (count == 0) {
        bits.writeBits(2, 0);
    } else if (count < 32) {
        bits.writeBits(2, 1);
        bits.writeBits(5, static_cast<std::uint32_t>(count));
    } else if (count < 256) {
        bits.writeBits(2, 2);
        bits.writeBits(8, static_cast<std::uint32_t>(count));
    } else {
        bits.writeBits(2, 3);
        bits.writeBits(11, static_cast<std::uint32_t>(count));
    }
}

// The prefix picks the width of the value: 2, 5 or 18 bits. Prefix 0 is not used here because in
// the same position it means an add.
void writeRegionChange(BitWriter& bits, Kind kind, std::uint32_t value) {
    switch (kind) {
        case Kind::RegionPlane:
            bits.writeBits(2, 1);
            bits.writeBits(2, value);
            break;
        case Kind::RegionStep:
            bits.writeBits(2, 2);
            bits.writeBits(5, value);
            break;
        default:
            bits.writeBits(2, 3);
            bits.writeBits(18, value);
            break;
    }
}

void writeAdd(BitWriter& bits, std::optional<Kind> change, std::uint32_t changeValue,
              std::int32_t x, std::int32_t y, bool update) {
    bits.writeBits(2, 0);
    // A region change can be nested in the add, so that the player's region is corrected before
    // the coordinates within it are read. Each coordinate keeps 13 bits, 0 to 8191.
    bits.writeBits(1, change ? 1 : 0);
    if (change) writeRegionChange(bits, *change, changeValue);
    bits.writeBits(13, static_cast<std::uint32_t>(x));
    bits.writeBits(13, static_cast<std::uint32_t>(y));
    bits.writeBits(1, update ? 1 : 0);
}

}  // namespace

std::int32_t PlayerBlocks::mask() const {
    std::int32_t mask = 0;
    if (spotAnim) mask |= 0x2000;
    if (appearance) mask |= 0x40;
    if (forcedMove) mask |= 0x1000;
    if (hits) mask |= 0x4;
    if (temporarySpeed) mask |= 0x100;
    if (chat) mask |= 0x1;
    if (moveSpeed) mask |= 0x4000;
    if (sequence) mask |= 0x10;
    if (colourOverride) mask |= 0x800;
    if (faceDirection) mask |= 0x80;
    if (overheadText) mask |= 0x20;
    if (names) mask |= 0x400;
    if (interacting) mask |= 0x8;
    // Tells the reader that a second mask byte follows: a spot animation alone gives 0x2002, sent
    // as 0x02 and then 0x20.
    if (mask > 0xFF) mask |= 0x2;
    return mask;
}

// Fields go out in a fixed order unrelated to the numeric order of the mask bits; a reader finds
// each one only by having consumed those before it.
void writePlayerBlocks(BlockWriter& writer, const PlayerBlocks& blocks) {
    Buffer& out = writer.out();
    const std::int32_t mask = blocks.mask();
    out.writeByte(mask & 0xFF);
    if (mask & 0x2) out.writeByte(mask >> 8);
    if (blocks.spotAnim) {
        out.writeShortAdd128(wireId(blocks.spotAnim->id));
        out.writeIntLE(spotAnimWord(*blocks.spotAnim));
    }
    if (blocks.appearance) {
        const std::vector<std::uint8_t> bytes = encodeAppearance(*blocks.appearance);
        // The length is a single byte, so the encoded appearance must not exceed 255 bytes.
        out.writeByte(static_cast<int>(bytes.size()));
        for (const std::uint8_t byte : bytes) out.writeByteAdd128(byte);
    }
    if (blocks.forcedMove) {
        const ForcedMoveRecord& move = *blocks.forcedMove;
        out.writeByteAdd128(move.startDx);
        out.writeByteAdd128(move.startDy);
        out.writeByteAdd128(move.endDx);
        out.writeByteNeg(move.endDy);
        out.writeShort(move.startDelay);
        out.writeShortLEAdd128(move.endDelay);
        out.writeShortLE(move.direction);
    }
    if (blocks.hits) writeHits(writer, *blocks.hits, HitsVariant::Player);
    if (blocks.temporarySpeed) out.writeByte128Minus(*blocks.temporarySpeed);
    if (blocks.chat) {
        const PlayerChatRecord& chat = *blocks.chat;
        // Colour fills the high byte and effect the low one: colour 2 with effect 1 gives 0x0201.
        // An effect above 255 would spill into the colour.
        out.writeShortAdd128(chat.colour << 8 | chat.effect);
        out.writeByte128Minus(chat.rights);
        out.writeByte(chat.autoChat);
        out.writeByteNeg(static_cast<int>(chat.compressed.size()));
        // The compressed text is sent last byte first. Within a byte, subtracting 128 equals
        // adding it, so 5 becomes 133.
        for (auto it = chat.compressed.rbegin(); it != chat.compressed.rend(); ++it) {
            out.writeByte(*it - 128);
        }
    }
    if (blocks.moveSpeed) out.writeByteAdd128(*blocks.moveSpeed);
    if (blocks.sequence) {
        out.writeShort(wireId(blocks.sequence->id));
        out.writeByteNeg(blocks.sequence->delay);
    }
    if (blocks.colourOverride) {
        const ColourOverrideRecord& colour = *blocks.colourOverride;
        out.writeShort(colour.startDelay);
        out.writeShortLE(colour.endDelay);
        out.writeByteAdd128(colour.hue);
        out.writeByte(colour.saturation);
        out.writeByteNeg(colour.lightness);
        out.writeByte128Minus(colour.amount);
    }
    if (blocks.faceDirection) out.writeShortAdd128(*blocks.faceDirection);
    if (blocks.overheadText) out.writeString(*blocks.overheadText);
    if (blocks.names) {
        for (const std::string& name : *blocks.names) out.writeString(name);
    }
    if (blocks.interacting) {
        const std::int32_t value = interactingValue(*blocks.interacting);
        out.writeShortLE(value & 0xFFFF);
        out.writeByteNeg(value >> 16);
    }
}

std::vector<std::uint8_t> PlayerInfoEncoder::encodeInit(
    std::int32_t localIndex, std::int32_t plane, std::int32_t worldX, std::int32_t worldY,
    const std::array<std::uint32_t, MaxPlayers>& regions) {
    BitWriter bits;
    // Plane takes the top 2 bits, then 14 bits each for x and y: plane 1 at 3200, 3200 gives
    // 0x13200C80. Nothing is masked, so a coordinate above 16383 would run into the field above
    // it.
    bits.writeBits(30, static_cast<std::uint32_t>(plane) << 28 |
                           static_cast<std::uint32_t>(worldX) << 14 |
                           static_cast<std::uint32_t>(worldY));
    m_local.fill(false);
    // With all activity cleared, the first encode call finds the local player in pass 0, everyone
    // else in pass 3, and the two middle passes empty.
    m_activity.fill(0);
    m_local[static_cast<std::size_t>(localIndex)] = true;
    // Index 0 is not a player, and the local player's region is left out because the position
    // above already places it.
    for (std::int32_t i = 1; i < MaxPlayers; ++i) {
        if (i != localIndex) bits.writeBits(18, regions[static_cast<std::size_t>(i)]);
    }
    bits.align();
    return bits.bytes();
}

std::vector<std::uint8_t> PlayerInfoEncoder::encode(
    const std::map<std::int32_t, PlayerRecord>& records) {
    BitWriter bits;
    std::vector<std::pair<std::int32_t, const PlayerBlocks*>> updates;
    // The passes select from this copy because m_local changes along the way; a player removed in
    // pass 0 would otherwise turn up again in pass 3.
    const std::array<bool, MaxPlayers> localAtStart = m_local;
    for (std::int32_t pass = 0; pass < 4; ++pass) {
        const bool local = pass < 2;
        // Bit 0 means skipped in the previous call. The order is local active, local skipped,
        // other skipped, other active.
        const std::uint8_t wantBit0 = (pass == 1 || pass == 2) ? 1 : 0;
        std::vector<std::int32_t> list;
        for (std::int32_t i = 1; i < MaxPlayers; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            if (localAtStart[slot] == local && (m_activity[slot] & 1) == wantBit0)
                list.push_back(i);
        }
        for (std::size_t i = 0; i < list.size();) {
            const std::int32_t index = list[i];
            const auto found = records.find(index);
            if (found == records.end()) {
                // Runs follow positions in this pass's list, not index values. With list 5, 6, 9
                // and a record only for 9, the run is 2 and the skip count 1. The cap of 2048
                // keeps run - 1 within writeSkip's 11 bits.
                std::size_t run = 1;
                while (i + run < list.size() && !records.contains(list[i + run]) && run < 2048)
                    ++run;
                bits.writeBits(1, 0);
                writeSkip(bits, static_cast<std::int32_t>(run - 1));
                // Marks bit 1, for the next call; bit 0 must stay untouched because later passes
                // still select by it.
                for (std::size_t k = 0; k < run; ++k)
                    m_activity[static_cast<std::size_t>(list[i + k])] |= 2;
                i += run;
                continue;
            }
            const PlayerRecord& record = found->second;
            const auto slot = static_cast<std::size_t>(index);
            bits.writeBits(1, 1);
            if (local) {
                // A stay is an update without a step; a removal's update bit
                // is the re-add's.
                const bool removal = record.kind == Kind::Remove;
                // Stay and removal both send step type 0, so the update bit is what tells them
                // apart: 1 is a stay, 0 a removal.
                const bool update = !removal && (record.update || record.kind == Kind::Stay);
                bits.writeBits(1, update ? 1 : 0);
                if (update) updates.emplace_back(index, &record.blocks);
                switch (record.kind) {
                    case Kind::Walk:
                        bits.writeBits(2, 1);
                        bits.writeBits(3, record.value);
                        break;
                    case Kind::Run:
                        bits.writeBits(2, 2);
                        bits.writeBits(4, record.value);
                        break;
                    case Kind::JumpNear:
                        bits.writeBits(2, 3);
                        bits.writeBits(1, 0);
                        bits.writeBits(12, record.value);
                        break;
                    case Kind::JumpFar:
                        bits.writeBits(2, 3);
                        bits.writeBits(1, 1);
                        bits.writeBits(30, record.value);
                        break;
                    case Kind::Remove:
                        bits.writeBits(2, 0);
                        bits.writeBits(1, record.readdX ? 1 : 0);
                        m_local[slot] = false;
                        // A player leaving and re-entering in one packet stays local, and its add
                        // record carries the update bit.
                        if (record.readdX) {
                            writeAdd(bits, std::nullopt, 0, *record.readdX, record.readdY,
                                     record.update);
                            if (record.update) updates.emplace_back(index, &record.blocks);
                            m_local[slot] = true;
                        }
                        break;
                    default:
                        bits.writeBits(2, 0);
                        break;
                }
            } else if (record.kind == Kind::Add) {
                writeAdd(bits, record.regionChangeKind, record.regionChangeValue, record.x,
                         record.y, record.update);
                if (record.update) updates.emplace_back(index, &record.blocks);
                m_local[slot] = true;
                // A newly added player counts as skipped, so the next call visits it in pass 1.
                m_activity[slot] |= 2;
            } else {
                // The player stays outside the local set and no blocks are queued, even if the
                // record holds some.
                writeRegionChange(bits, record.kind, record.value);
            }
            ++i;
        }
        // Each pass starts on a byte boundary, including when its list was empty.
        bits.align();
    }
    // Moves this call's skipped mark into bit 0 and drops the old one: 2 and 3 become 1, while 1
    // becomes 0.
    for (auto& activity : m_activity) activity = static_cast<std::uint8_t>(activity >> 1);
    m_lastWidths = bits.fieldWidths();
    BlockWriter blocks;
    blocks.bytes(bits.bytes());
    // The order is that of the passes, so a player with a higher index can come before one with a
    // lower index.
    for (const auto& [index, playerBlocks] : updates) writePlayerBlocks(blocks, *playerBlocks);
    return blocks.take();
}

}  // namespace mrth::tarnwick::test
