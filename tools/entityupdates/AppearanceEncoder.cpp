/*
 * Writes an AppearanceRecord as one block of bytes. The fields carry no tags, so a reader must
 * take them in exactly this order. Two parts vary in length: the slots, which a transform id can
 * replace, and the item overrides, which a word of flag bits announces.
 */
#include "entityupdates/BlockWriter.h"
#include "entityupdates/EntityBlockFields.h"
#include "entityupdates/EntityRecords.h"

namespace mrth::tarnwick::test {
namespace {

// A byte of two list indices (low nibble first, 15 for none), then a short
// per index.
void writeOverrideList(Buffer& out,
                       const std::vector<std::pair<std::int32_t, std::int32_t>>& list) {
    // Indices 2 and 5 give 0x52, and 2 alone gives 0xF2. Entries after the second are dropped.
    const std::int32_t first = list.size() > 0 ? list[0].first : 15;
    const std::int32_t second = list.size() > 1 ? list[1].first : 15;
    out.writeByte((first & 0xF) | (second & 0xF) << 4);
    for (std::size_t i = 0; i < list.size() && i < 2; ++i) out.writeShort(list[i].second);
}

}  // namespace

std::vector<std::uint8_t> encodeAppearance(const AppearanceRecord& record) {
    BlockWriter writer;
    Buffer& out = writer.out();
    out.writeByte(record.bodyType);
    out.writeByte(record.headIconA);
    out.writeByte(record.headIconB);
    // The 0xFFFF marker and the id stand in for the whole slot list.
    if (record.npcTransformId != -1) {
        out.writeShort(0xFFFF);
        out.writeShort(record.npcTransformId);
    } else {
        for (const std::int32_t slot : record.slots) {
            // An empty slot takes one byte, a filled one two.
            if (slot == 0)
                out.writeByte(0);
            else
                out.writeShort(slot);
        }
    }
    for (const std::int32_t colour : record.colours) out.writeByte(colour);
    for (const std::int32_t sequence : record.sequences) out.writeShort(wireId(sequence));
    out.writeString(record.name);
    out.writeByte(record.combatLevel);
    out.writeShort(record.skillLevel);
    out.writeByte(record.hidden ? 1 : 0);
    std::int32_t word = record.hasItemOverrides ? 0x8000 : 0;
    for (std::size_t slot = 0; slot < record.itemOverrides.size(); ++slot) {
        // Slot 0 sets bit 12, slot 1 bit 11 and so on: overrides in slots 0 and 2 with
        // hasItemOverrides set give 0x9400.
        if (record.itemOverrides[slot]) word |= 1 << (12 - slot);
    }
    out.writeShort(word);
    // Follows the order of the bits above.
    for (const std::optional<ItemOverrideRecord>& item : record.itemOverrides) {
        if (!item) continue;
        // Bit 0 announces colours and bit 1 textures, so both give 3.
        out.writeByte((item->colours.empty() ? 0 : 1) | (item->textures.empty() ? 0 : 2));
        if (!item->colours.empty()) writeOverrideList(out, item->colours);
        if (!item->textures.empty()) writeOverrideList(out, item->textures);
    }
    out.writeString(record.namePrefix);
    out.writeString(record.nameSuffix);
    out.writeString(record.levelSuffix);
    out.writeByte(record.extraByte);
    return writer.take();
}

}  // namespace mrth::tarnwick::test
