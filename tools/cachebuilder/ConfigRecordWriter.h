#pragma once
// Writes definition records of the config archive as the client reads
// them: an opcode byte and its payload at a time, big-endian, texts as
// CP1252 ended by a 0 byte, and the record ended by opcode 0. Each
// definition type's encoder (ConfigRecords.h and beside it) turns a
// field-level description into a whole record with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {

// One numbered parameter of a location, character, object or struct.
struct ParamEntry {
    std::uint32_t key = 0;  // 24 bits
    std::variant<std::int32_t, std::string> value;
};

class ConfigRecordWriter {
public:
    static constexpr std::uint8_t ParamsOpcode = 249;

    ConfigRecordWriter& opcode(std::uint8_t code);
    ConfigRecordWriter& u8(std::uint32_t value);
    ConfigRecordWriter& u16(std::uint32_t value);
    ConfigRecordWriter& u24(std::uint32_t value);
    ConfigRecordWriter& i32(std::int32_t value);
    // UTF-8 in, CP1252 and a 0 byte out.
    ConfigRecordWriter& text(std::string_view utf8);
    // Opcode 249 and its payload: count, then kind (1 text, 0 integer), key
    // and value per entry. At most 255 entries.
    ConfigRecordWriter& params(const std::vector<ParamEntry>& entries);
    // The payload of opcode 249 alone.
    static std::vector<std::uint8_t> paramsPayload(const std::vector<ParamEntry>& entries);

    // The record with its closing 0.
    [[nodiscard]] std::vector<std::uint8_t> finish();

private:
    ByteWriter m_out;
};

}  // namespace mrth::test
