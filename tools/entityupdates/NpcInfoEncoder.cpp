/*
 * Builds an NPC packet in two parts: a bit-packed section of movement records and additions, then
 * byte-aligned update blocks. While encode writes the bits it queues a pointer to the blocks of
 * each NPC whose record announces an update, and writeNpcBlocks later empties that queue in the
 * same order, which is how a reader matches blocks to NPCs. The list of NPCs in view lives in the
 * encoder and is replaced by each call, so one encoder must produce a client's packets in the
 * order they are sent.
 */
#include "entityupdates/NpcInfoEncoder.h"

#include "entityupdates/BitWriter.h"
#include "entityupdates/EntityBlockFields.h"

namespace mrth::tarnwick::test {
namespace {

// Both forms send the same fields in the same order; they differ in the transforms of the flags,
// model ids, recolours and retextures.
enum class OverrideForm { A, B };

void writeModelOverride(Buffer& out, const ModelOverrideRecord& record, OverrideForm form) {
    const bool a = form == OverrideForm::A;
    std::int32_t flags = 0;
    // A removal is sent as flag 1 alone, and whatever lists the record holds are ignored.
    // Otherwise the flags add up: model ids with retextures give 2 | 8 = 10.
    if (record.remove)
        flags = 1;
    else {
        if (record.modelIds) flags |= 2;
        if (record.recolours) flags |= 4;
        if (record.retextures) flags |= 8;
    }
    if (a)
        out.writeByte(flags);
    else
        out.writeByteNeg(flags);
    if (record.remove) return;
    if (record.modelIds) {
        out.writeByte128Minus(static_cast<int>(record.modelIds->size()));
        for (const std::int32_t id : *record.modelIds) {
            const std::int32_t value = wireId(id);
            if (a)
                out.writeShortLE(value);
            else
                out.writeShortAdd128(value);
        }
    }
    // Unlike the model ids, recolours and retextures go out without a count, so a list of the
    // wrong length would shift every field after it.
    if (record.recolours) {
        for (const std::uint16_t colour : *record.recolours) {
            if (a)
                out.writeShort(colour);
            else
                out.writeShortLEAdd128(colour);
        }
    }
    if (record.retextures) {
        for (const std::uint16_t texture : *record.retextures) {
            if (a)
                out.writeShortLE(texture);
            else
                out.writeShortAdd128(texture);
        }
    }
}

// The transform depends on which sequence bit the id belongs to; bits 2, 6 and 8 to 11 take the
// default.
void writeMovementSequence(Buffer& out, std::int32_t bit, std::int32_t id) {
    switch (bit) {
        case 0:
        case 7:
        case 13:
            out.writeShortAdd128(id);
            break;
        case 1:
        case 4:
        case 5:
        case 12:
            out.writeShortLEAdd128(id);
            break;
        case 3:
        case 14:
            out.writeShort(id);
            break;
        default:
            out.writeShortLE(id);
            break;
    }
}

// Cuts a signed tile offset to its two's complement field: -3 becomes 29 in five bits or 253 in
// eight. The offset must lie in -16..15, or -128..127 when large, or it reads back as another
// tile.
std::uint32_t deltaField(std::int32_t value, bool large) {
    return static_cast<std::uint32_t>(value) & (large ? 0xFFu : 0x1Fu);
}

}  // namespace

std::int32_t NpcBlocks::mask() const {
    std::int32_t mask = 0;
    if (sequence) mask |= 0x10;
    if (headIcons) mask |= 0x20000;
    if (optionMask) mask |= 0x2000;
    if (interacting) mask |= 0x4;
    if (movementSequences) mask |= 0x10000;
    if (spotAnim) mask |= 0x20;
    if (hits) mask |= 0x1;
    if (colourOverride) mask |= 0x8000;
    if (combatLevel) mask |= 0x200;
    if (modelOverrideA) mask |= 0x800;
    if (nameOverride) mask |= 0x100;
    if (say) mask |= 0x2;
    if (forcedMove) mask |= 0x400;
    if (transform) mask |= 0x40;
    if (faceCoord) mask |= 0x80;
    if (modelOverrideB) mask |= 0x4000;
    // These two bits announce the extra mask bytes. Head icons alone give 0x20000, which becomes
    // 0x21008 and is sent as 0x08, 0x10, 0x02.
    if (mask > 0xFFFF) mask |= 0x1000;
    if (mask > 0xFF) mask |= 0x8;
    return mask;
}

// The fields follow a fixed order that is not the numeric order of their mask bits, and nothing in
// the bytes separates them, so moving a block here breaks the decoding of the ones after it. With
// no blocks set, a single zero byte is written.
void writeNpcBlocks(BlockWriter& writer, const NpcBlocks& blocks) {
    Buffer& out = writer.out();
    const std::int32_t mask = blocks.mask();
    out.writeByte(mask & 0xFF);
    if (mask & 0x8) out.writeByte((mask >> 8) & 0xFF);
    if (mask & 0x1000) out.writeByte(mask >> 16);
    if (blocks.sequence) {
        out.writeShortAdd128(wireId(blocks.sequence->id));
        out.writeByteNeg(blocks.sequence->delay);
    }
    if (blocks.headIcons) {
        std::int32_t flags = 0;
        for (std::size_t slot = 0; slot < 8; ++slot) {
            // The presence bits must be complete before any slot is written, since the flags byte
            // precedes the slot data.
            if ((*blocks.headIcons)[slot][0] != -1) flags |= 1 << slot;
        }
        out.writeByte(flags);
        for (std::size_t slot = 0; slot < 8; ++slot) {
            if (!(flags & (1 << slot))) continue;
            writer.smartInt((*blocks.headIcons)[slot][0]);
            // The shift by one lets an index of -1 go out as 0, within the one-byte range.
            writer.unsignedSmart((*blocks.headIcons)[slot][1] + 1);
        }
    }
    if (blocks.optionMask) out.writeByteAdd128(*blocks.optionMask);
    if (blocks.interacting) {
        // A 24-bit value split into its low 16 bits and its top byte; no target (-1) is sent as
        // 0xFFFF and then 0xFF.
        const std::int32_t value = interactingValue(*blocks.interacting);
        out.writeShortLE(value & 0xFFFF);
        out.writeByte128Minus(value >> 16);
    }
    if (blocks.movementSequences) {
        std::int32_t flags = 0;
        // The map iterates by ascending key, so the ids follow in bit order, as the flags word
        // lists them.
        for (const auto& [bit, id] : *blocks.movementSequences) flags |= 1 << bit;
        out.writeIntIME(flags);
        for (const auto& [bit, id] : *blocks.movementSequences) writeMovementSequence(out, bit, id);
    }
    if (blocks.spotAnim) {
        out.writeShortAdd128(wireId(blocks.spotAnim->id));
        out.writeInt(spotAnimWord(*blocks.spotAnim));
    }
    if (blocks.hits) writeHits(writer, *blocks.hits, HitsVariant::Npc);
    if (blocks.colourOverride) {
        const ColourOverrideRecord& colour = *blocks.colourOverride;
        out.writeShortAdd128(colour.startDelay);
        out.writeShort(colour.endDelay);
        out.writeByte(colour.hue);
        out.writeByteNeg(colour.saturation);
        out.writeByteNeg(colour.lightness);
        out.writeByte(colour.amount);
    }
    if (blocks.combatLevel) out.writeInt(*blocks.combatLevel);
    if (blocks.modelOverrideA) writeModelOverride(out, *blocks.modelOverrideA, OverrideForm::A);
    if (blocks.nameOverride) out.writeString(*blocks.nameOverride);
    if (blocks.say) out.writeString(*blocks.say);
    if (blocks.forcedMove) {
        const ForcedMoveRecord& move = *blocks.forcedMove;
        out.writeByte128Minus(move.startDx);
        out.writeByteNeg(move.startDy);
        out.writeByte(move.endDx);
        out.writeByte128Minus(move.endDy);
        out.writeShortLE(move.startDelay);
        out.writeShortLE(move.endDelay);
        out.writeShortLE(move.direction);
    }
    if (blocks.transform) out.writeShort(*blocks.transform);
    if (blocks.faceCoord) {
        out.writeShortLEAdd128(blocks.faceCoord->x);
        out.writeShortLEAdd128(blocks.faceCoord->y);
        out.writeByte(blocks.faceCoord->instant ? 1 : 0);
    }
    if (blocks.modelOverrideB) writeModelOverride(out, *blocks.modelOverrideB, OverrideForm::B);
}

std::vector<std::uint8_t> NpcInfoEncoder::encode(const std::map<std::int32_t, NpcMove>& moves,
                                                 const std::vector<NpcAddition>& additions,
                                                 bool large, std::optional<std::size_t> keepCount) {
    using Kind = NpcMove::Kind;
    static const NpcMove stay;
    BitWriter bits;
    std::vector<const NpcBlocks*> updates;
    // A keepCount above the list size is clamped. NPCs past the kept ones get no record at all;
    // the smaller count is what drops them. The count has eight bits, so at most 255 can be
    // listed.
    const std::size_t kept = keepCount ? std::min(*keepCount, m_listed.size()) : m_listed.size();
    bits.writeBits(8, static_cast<std::uint32_t>(kept));
    std::vector<std::int32_t> listed;
    for (std::size_t i = 0; i < kept; ++i) {
        const std::int32_t index = m_listed[i];
        // Moves for an index that is not in the kept list are never looked up and have no effect.
        const auto found = moves.find(index);
        const NpcMove& move = found != moves.end() ? found->second : stay;
        if (move.kind == Kind::Stay) {
            bits.writeBits(1, 0);
            listed.push_back(index);
            continue;
        }
        bits.writeBits(1, 1);
        switch (move.kind) {
            // Here continue goes on to the next NPC, skipping the update bit below: this kind
            // implies blocks, so move.update is not consulted.
            case Kind::Update:
                bits.writeBits(2, 0);
                updates.push_back(&move.blocks);
                listed.push_back(index);
                continue;
            // Not pushed to listed, so the NPC is gone from the next packet's list.
            case Kind::Remove:
                bits.writeBits(2, 3);
                continue;
            case Kind::Walk:
                bits.writeBits(2, 1);
                bits.writeBits(3, static_cast<std::uint32_t>(move.direction));
                break;
            // Run and Crawl share movement type 2; the next bit tells them apart, 1 for two
            // directions and 0 for one.
            case Kind::Run:
                bits.writeBits(2, 2);
                bits.writeBits(1, 1);
                bits.writeBits(3, static_cast<std::uint32_t>(move.direction));
                bits.writeBits(3, static_cast<std::uint32_t>(move.secondDirection));
                break;
            default:
                bits.writeBits(2, 2);
                bits.writeBits(1, 0);
                bits.writeBits(3, static_cast<std::uint32_t>(move.direction));
                break;
        }
        bits.writeBits(1, move.update ? 1 : 0);
        if (move.update) updates.push_back(&move.blocks);
        listed.push_back(index);
    }
    for (const NpcAddition& add : additions) {
        bits.writeBits(16, static_cast<std::uint32_t>(add.index));
        bits.writeBits(1, add.update ? 1 : 0);
        bits.writeBits(14, static_cast<std::uint32_t>(add.typeId));
        bits.writeBits(large ? 8 : 5, deltaField(add.dy, large));
        bits.writeBits(1, add.teleport ? 1 : 0);
        bits.writeBits(1, add.extraId ? 1 : 0);
        // The preceding bit says whether these 32 bits are present.
        if (add.extraId) bits.writeBits(32, static_cast<std::uint32_t>(*add.extraId));
        bits.writeBits(large ? 8 : 5, deltaField(add.dx, large));
        bits.writeBits(3, static_cast<std::uint32_t>(add.facing));
        if (add.update) updates.push_back(&add.blocks);
        listed.push_back(add.index);
    }
    // Sits where the next addition's 16-bit index would be, so no NPC may use index 0xFFFF.
    bits.writeBits(16, 0xFFFF);
    bits.align();
    // Replaced only now because the movement loop above reads the old list while the new one
    // grows.
    m_listed = std::move(listed);
    BlockWriter blocks;
    blocks.bytes(bits.bytes());
    // The queued pointers refer into the caller's moves and additions, which outlive this call.
    for (const NpcBlocks* npcBlocks : updates) writeNpcBlocks(blocks, *npcBlocks);
    return blocks.take();
}

}  // namespace mrth::tarnwick::test
