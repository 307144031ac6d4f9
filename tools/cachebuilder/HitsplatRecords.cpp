/*
 * Encodes hitsplat and health bar records by handing their fields one by one to a
 * ConfigRecordWriter and returning what finish() yields. The order of the calls is the order of
 * the opcodes in the record, so a new field belongs at its opcode's place.
 */
#include "cachebuilder/HitsplatRecords.h"

namespace mrth::test {
namespace {

// Only an empty optional is left out; an id of -1 counts as set and is written.
void Smart(ConfigRecordWriter& out, std::uint8_t opcode, const std::optional<std::int32_t>& id) {
    if (id) out.opcode(opcode).smartInt(*id);
}

}  // namespace

std::vector<std::uint8_t> EncodeHitsplat(const HitsplatRecord& record) {
    ConfigRecordWriter out;
    Smart(out, 1, record.fontId);
    if (record.textColour) out.opcode(2).u24(*record.textColour);
    Smart(out, 3, record.firstSpriteId);
    // Opcode 4 carries the third sprite and opcode 5 the second, so the field names do not follow
    // opcode order here.
    Smart(out, 4, record.thirdSpriteId);
    Smart(out, 5, record.secondSpriteId);
    Smart(out, 6, record.fourthSpriteId);
    out.shortIf(7, record.moveX);
    if (record.text) out.opcode(8).prefixedText(*record.text);
    out.shortIf(9, record.duration);
    out.shortIf(10, record.moveY);
    out.flag(11, record.fadeFromStart);
    out.byteIf(12, record.extraValue);
    out.shortIf(13, record.textOffsetY);
    out.shortIf(14, record.fadeStart);
    // The same list is written under one opcode or the other, never both; a default target selects
    // 18.
    if (record.subTypes)
        out.opcode(record.subTypes->defaultTarget ? 18 : 17).transforms(*record.subTypes);
    return out.finish();
}

std::vector<std::uint8_t> EncodeHealthBar(const HealthBarRecord& record) {
    ConfigRecordWriter out;
    out.shortIf(1, record.opcode1Value);
    out.byteIf(2, record.order);
    out.byteIf(3, record.priority);
    out.flag(4, record.fadeFromStart);
    out.shortIf(5, record.duration);
    out.byteIf(6, record.opcode6Value);
    Smart(out, 7, record.frontSpriteId);
    Smart(out, 8, record.backSpriteId);
    out.shortIf(11, record.fadeStart);
    out.byteIf(14, record.width);
    out.byteIf(15, record.inset);
    return out.finish();
}

}  // namespace mrth::test
