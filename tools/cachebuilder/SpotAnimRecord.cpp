/*
 * Encodes a spot animation by handing its fields to one writer in ascending opcode order.
 */
#include "cachebuilder/SpotAnimRecord.h"

namespace mrth::test {
std::vector<std::uint8_t> EncodeSpotAnim(const SpotAnimRecord& record) {
    ConfigRecordWriter out;
    out.shortIf(1, record.modelId);
    out.shortIf(2, record.sequenceId);
    out.shortIf(4, record.scaleXZ);
    out.shortIf(5, record.scaleY);
    out.shortIf(6, record.rotation);
    out.byteIf(7, record.ambient);
    out.byteIf(8, record.contrast);
    // An empty list leaves out its opcode altogether; no list of length zero is written.
    if (!record.recolours.empty()) out.opcode(40).replacements(record.recolours);
    if (!record.retextures.empty()) out.opcode(41).replacements(record.retextures);
    return out.finish();
}

}  // namespace mrth::test
