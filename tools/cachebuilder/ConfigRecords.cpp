#include "cachebuilder/ConfigRecords.h"

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeParamType(const ParamTypeRecord& record) {
    ConfigRecordWriter out;
    if (record.typeByte) out.opcode(1).u8(*record.typeByte);
    if (record.defaultInt) out.opcode(2).i32(*record.defaultInt);
    if (!record.autoDisable) out.opcode(4);
    if (record.defaultString) out.opcode(5).text(*record.defaultString);
    return out.finish();
}

std::vector<std::uint8_t> EncodeVarBit(const VarBitRecord& record) {
    ConfigRecordWriter out;
    if (record.range) {
        out.opcode(1).u16(record.range->baseVar).u8(record.range->lowBit).u8(record.range->highBit);
    }
    return out.finish();
}

std::vector<std::uint8_t> EncodeVarPlayer(const VarPlayerRecord& record) {
    ConfigRecordWriter out;
    if (record.clientCode) out.opcode(5).u16(*record.clientCode);
    return out.finish();
}

std::vector<std::uint8_t> EncodeVarClient(const VarClientRecord& record) {
    ConfigRecordWriter out;
    if (record.persistent) out.opcode(2);
    return out.finish();
}

}  // namespace mrth::test
