/*
 * Encodes an identity kit record by passing its fields to a ConfigRecordWriter in rising opcode
 * order.
 */
#include "cachebuilder/IdentKitRecord.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeIdentKit(const IdentKitRecord& record) {
    ConfigRecordWriter out;
    out.byteIf(1, record.bodyPart);
    // A set but empty list still writes opcode 2, unlike the empty replacement lists below.
    if (record.models) out.opcode(2).shortList(*record.models);
    out.flag(3, record.nonSelectable);
    if (!record.recolours.empty()) out.opcode(40).replacements(record.recolours);
    if (!record.retextures.empty()) out.opcode(41).replacements(record.retextures);
    // The slot picks the opcode, so slot 2 is always 62 and an unset slot does not move the later
    // ones.
    for (std::size_t i = 0; i < record.headModels.size(); ++i) {
        out.shortIf(static_cast<std::uint8_t>(60 + i), record.headModels[i]);
    }
    for (std::size_t i = 0; i < record.unused.size(); ++i) {
        out.shortIf(static_cast<std::uint8_t>(65 + i), record.unused[i]);
    }
    return out.finish();
}

}  // namespace mrth::test
