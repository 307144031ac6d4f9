/*
 * Turns the record structs into the bytes of single config definitions. Each encoder fills its own
 * ConfigRecordWriter, appends an opcode and payload for each field that is set, in ascending
 * opcode order, and closes the record with finish(). The typed variable encoder differs: it ends
 * with take(), as that record has no terminator. The encoders share no state, so they can be
 * called in any order.
 */
#include "cachebuilder/ConfigRecords.h"

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeParamType(const ParamTypeRecord& record) {
    ConfigRecordWriter out;
    if (record.typeByte) out.opcode(1).u8(*record.typeByte);
    // Being set decides, not the value: a default of 0 is still written, as 2, 0, 0, 0, 0.
    if (record.defaultInt) out.opcode(2).i32(*record.defaultInt);
    // Inverted field: the opcode has no payload and stands for false, so true leaves no trace in
    // the record.
    if (!record.autoDisable) out.opcode(4);
    if (record.defaultString) out.opcode(5).text(*record.defaultString);
    return out.finish();
}

std::vector<std::uint8_t> EncodeVarBit(const VarBitRecord& record) {
    ConfigRecordWriter out;
    if (record.range) {
        // Base variable 300 with bits 2 to 5 gives 1, 1, 44, 2, 5 and the closing 0.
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

// One opcode and its operand, without a closing 0.
std::vector<std::uint8_t> EncodeTypedVar(const TypedVarRecord& record) {
    ConfigRecordWriter out;
    out.opcode(record.opcode);
    // Opcode 10 takes the name; all other opcodes take the one-byte operand, and the name is then
    // ignored.
    if (record.opcode == 10) {
        out.text(record.name);
    } else {
        out.u8(record.operand);
    }
    return out.take();
}

std::vector<std::uint8_t> EncodeEnum(const EnumRecord& record) {
    ConfigRecordWriter out;
    if (record.keyType) out.opcode(1).u8(*record.keyType);
    if (record.valueType) out.opcode(2).u8(*record.valueType);
    if (record.defaultString) out.opcode(3).text(*record.defaultString);
    if (record.defaultInt) out.opcode(4).i32(*record.defaultInt);
    // A list that is set but empty still writes its opcode with count 0, unlike an unset one.
    if (record.textEntries) {
        // The count has 16 bits, so a list may hold at most 65535 entries.
        out.opcode(5).u16(static_cast<std::uint32_t>(record.textEntries->size()));
        for (const auto& [key, text] : *record.textEntries) out.i32(key).text(text);
    }
    if (record.intEntries) {
        out.opcode(6).u16(static_cast<std::uint32_t>(record.intEntries->size()));
        for (const auto& [key, value] : *record.intEntries) out.i32(key).i32(value);
    }
    return out.finish();
}

std::vector<std::uint8_t> EncodeInv(const InvRecord& record) {
    ConfigRecordWriter out;
    if (record.size) out.opcode(2).u16(*record.size);
    return out.finish();
}

std::vector<std::uint8_t> EncodeStruct(const StructRecord& record) {
    ConfigRecordWriter out;
    for (const auto& block : record.paramBlocks) out.params(block);
    return out.finish();
}

std::vector<std::uint8_t> EncodeFloorUnderlay(const FloorUnderlayRecord& record) {
    ConfigRecordWriter out;
    // Three bytes are written, so the colour must fit 24 bits: 0x336699 gives 1, 0x33, 0x66, 0x99.
    if (record.rgb) out.opcode(1).u24(*record.rgb);
    return out.finish();
}

std::vector<std::uint8_t> EncodeFloorOverlay(const FloorOverlayRecord& record) {
    ConfigRecordWriter out;
    if (record.rgb) out.opcode(1).u24(*record.rgb);
    if (record.texture) out.opcode(2).u8(*record.texture);
    if (!record.hideUnderlay) out.opcode(5);
    if (record.secondaryRgb) out.opcode(7).u24(*record.secondaryRgb);
    return out.finish();
}

}  // namespace mrth::test
