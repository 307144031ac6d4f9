/*
 * Writes an NPC type as a list of opcodes, each followed by its data, from a record in which most
 * fields may be absent. EncodeNpcType goes through the fields in rising opcode order and hands
 * them to one ConfigRecordWriter. The helpers above it cover the shapes that need more than one
 * writer call: groups of four shorts and the head icons with their packed sprite index.
 */
#include "cachebuilder/NpcTypeRecord.h"

#include <cstdio>
#include <cstdlib>

namespace mrth::test {
namespace {

// The four values go out together or not at all; no count is written.
void Shorts(ConfigRecordWriter& out, std::uint8_t opcode,
            const std::optional<std::array<std::uint16_t, 4>>& values) {
    if (!values) return;
    out.opcode(opcode);
    for (const std::uint16_t value : *values) out.u16(value);
}

// One byte for 0 to 126 (stored plus 1), else two from 0x8000.
void SpriteIndex(ConfigRecordWriter& out, std::int32_t value) {
    // The top of the range is where value + 32769 reaches 65535, the largest two-byte value.
    if (value < -1 || value > 32766) {
        std::fprintf(stderr, "cachebuilder: a head-icon sprite index is -1 to 32766\n");
        std::abort();
    }
    // The first byte's top bit tells the two sizes apart: 126 is stored as 127, while 127 becomes
    // 0x8080. -1 takes the short form as 0.
    if (value < 127)
        out.u8(static_cast<std::uint32_t>(value + 1));
    else
        out.u16(static_cast<std::uint32_t>(value + 32769));
}

void HeadIcons(ConfigRecordWriter& out,
               const std::vector<std::optional<NpcTypeRecord::HeadIcon>>& slots) {
    // One bit per filled slot: slots 0 and 2 give mask 5. The icons must follow in the same slot
    // order, and slots from the ninth on are dropped. An empty list still writes the opcode with
    // mask 0.
    std::uint32_t mask = 0;
    for (std::size_t slot = 0; slot < slots.size() && slot < 8; ++slot)
        if (slots[slot]) mask |= 1u << slot;
    out.opcode(102).u8(mask);
    for (std::size_t slot = 0; slot < slots.size() && slot < 8; ++slot) {
        if (!slots[slot]) continue;
        out.smartInt(slots[slot]->archiveId);
        SpriteIndex(out, slots[slot]->spriteIndex);
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeNpcType(const NpcTypeRecord& record) {
    ConfigRecordWriter out;
    // A list that is present but empty still writes its opcode, unlike the recolours below, where
    // empty means absent.
    if (record.modelIds) out.opcode(1).shortList(*record.modelIds);
    if (record.name) out.opcode(2).text(*record.name);
    if (record.size) out.opcode(12).u8(*record.size);
    out.shortIf(13, record.standSequence);
    out.shortIf(14, record.walkSequence);
    out.shortIf(15, record.turnLeftSequence);
    out.shortIf(16, record.turnRightSequence);
    Shorts(out, 17, record.walkSequences);
    out.shortIf(18, record.category);
    // The slot picks the opcode, so a gap needs no filler: slots 0 and 2 write opcodes 30 and 32.
    for (std::size_t i = 0; i < record.actions.size(); ++i) {
        if (record.actions[i])
            out.opcode(static_cast<std::uint8_t>(30 + i)).text(*record.actions[i]);
    }
    if (!record.recolours.empty()) out.opcode(40).replacements(record.recolours);
    if (!record.retextures.empty()) out.opcode(41).replacements(record.retextures);
    if (record.headModelIds) out.opcode(60).shortList(*record.headModelIds);
    out.flag(93, record.hiddenOnMinimap);
    out.shortIf(95, record.combatLevel);
    out.shortIf(97, record.widthScale);
    out.shortIf(98, record.heightScale);
    out.flag(99, record.renderPriority);
    if (record.ambient) out.opcode(100).u8(static_cast<std::uint8_t>(*record.ambient));
    if (record.contrast) out.opcode(101).u8(static_cast<std::uint8_t>(*record.contrast));
    if (record.headIcons) HeadIcons(out, *record.headIcons);
    out.shortIf(103, record.turnSpeed);
    // The default target chooses between opcodes 106 and 118. The two tests are opposites, so a
    // record never carries both.
    if (record.transforms && !record.transforms->defaultTarget)
        out.opcode(106).transforms(*record.transforms);
    out.flag(107, record.notInteractable);
    out.flag(109, record.flag109Cleared);
    out.flag(111, record.follower);
    out.shortIf(114, record.runSequence);
    Shorts(out, 115, record.runSequences);
    out.shortIf(116, record.altSequence);
    Shorts(out, 117, record.altSequences);
    if (record.transforms && record.transforms->defaultTarget)
        out.opcode(118).transforms(*record.transforms);
    if (!record.params.empty()) out.params(record.params);
    return out.finish();
}

}  // namespace mrth::test
