#include "entityupdates/BlockWriter.h"
#include "entityupdates/EntityBlockFields.h"
#include "entityupdates/EntityRecords.h"

namespace mrth::tarnwick::test {

std::vector<std::uint8_t> encodeAppearance(const AppearanceRecord& record) {
    BlockWriter writer;
    Buffer& out = writer.out();
    out.writeByte(record.bodyType);
    out.writeByte(record.headIconA);
    out.writeByte(record.headIconB);
    if (record.npcTransformId != -1) {
        out.writeShort(0xFFFF);
        out.writeShort(record.npcTransformId);
    } else {
        for (const std::int32_t slot : record.slots) {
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
    out.writeShort(0);  // no item overrides
    out.writeString(record.namePrefix);
    out.writeString(record.nameSuffix);
    out.writeString(record.levelSuffix);
    out.writeByte(record.extraByte);
    return writer.take();
}

}  // namespace mrth::tarnwick::test
