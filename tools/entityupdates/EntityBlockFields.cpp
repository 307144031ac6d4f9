/*
 * Writes an entity's hitsplats and health bars, each list led by its count and with some
 * transforms picked by variant, and maps ids, targets and spot animation timing to the numbers
 * sent for them.
 */
#include "entityupdates/EntityBlockFields.h"

namespace mrth::tarnwick::test {

void writeHits(BlockWriter& writer, const HitsRecord& hits, HitsVariant variant) {
    Buffer& out = writer.out();
    const bool npc = variant == HitsVariant::Npc;
    const int hitsplatCount = static_cast<int>(hits.hitsplats.size());
    if (npc)
        out.writeByte(hitsplatCount);
    else
        out.writeByte128Minus(hitsplatCount);
    for (const HitsplatRecord& hit : hits.hitsplats) {
        // 0x7FFF and 0x7FFE stand where a type would and announce the two-value and no-value
        // forms, so a plain type must stay below 0x7FFE.
        if (hit.type2 != -1) {
            writer.unsignedSmart(0x7FFF);
            writer.unsignedSmart(hit.type);
            writer.unsignedSmart(hit.value);
            writer.unsignedSmart(hit.type2);
            writer.unsignedSmart(hit.value2);
        } else if (hit.type == -1) {
            writer.unsignedSmart(0x7FFE);
        } else {
            writer.unsignedSmart(hit.type);
            writer.unsignedSmart(hit.value);
        }
        writer.unsignedSmart(hit.delay);
    }
    out.writeByteAdd128(static_cast<int>(hits.bars.size()));
    const auto health = [&](std::int32_t value) {
        if (npc)
            out.writeByteAdd128(value);
        else
            out.writeByte128Minus(value);
    };
    for (const HealthBarRecord& bar : hits.bars) {
        writer.unsignedSmart(bar.type);
        // A removal still counts in the bar total, but its entry ends after this marker, with no
        // delay or health.
        if (bar.remove) {
            writer.unsignedSmart(0x7FFF);
            continue;
        }
        writer.unsignedSmart(bar.duration);
        writer.unsignedSmart(bar.delay);
        health(bar.health);
        if (bar.duration != 0) health(bar.endHealth);
    }
}

std::int32_t wireId(std::int32_t id) {
    return id == -1 ? 0xFFFF : id;
}

std::int32_t spotAnimWord(const SpotAnimRecord& spotAnim) {
    // Height 100 and delay 20 give 0x00640014; the mask keeps a negative delay from overwriting
    // the height.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(spotAnim.height) << 16 |
                                     static_cast<std::uint32_t>(spotAnim.delay & 0xFFFF));
}

std::int32_t interactingValue(std::int32_t target) {
    return target == -1 ? 0xFFFFFF : target;
}

}  // namespace mrth::tarnwick::test
