#pragma once
// Writes definition records of the config archive as the client reads
// them: an opcode byte and its payload at a time, big-endian, texts as
// CP1252 ended by a 0 byte, and the record ended by opcode 0. Each
// definition type's encoder (ConfigRecords.h and beside it) turns a
// field-level description into a whole record with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {

// One numbered parameter of a location, character, object or struct.
struct ParamEntry {
    std::uint32_t key = 0;  // 24 bits
    std::variant<std::int32_t, std::string> value;
};

// The targets of a multi-location or multi-character. 65535 is "none".
struct TransformList {
    std::uint16_t varbit = 0xFFFF;
    std::uint16_t varp = 0xFFFF;
    std::optional<std::uint16_t> defaultTarget;  // set: the opcode with a default
    std::vector<std::uint16_t> targets;          // 1 to 256 entries (count + 1)
};

// A (from, to) pair of face colours or texture ids.
using Replacement = std::pair<std::uint16_t, std::uint16_t>;

class ConfigRecordWriter {
public:
    static constexpr std::uint8_t ParamsOpcode = 249;

    ConfigRecordWriter& opcode(std::uint8_t code);
    // The opcode and the value in one or two bytes when the value is set.
    template <class T>
    ConfigRecordWriter& byteIf(std::uint8_t code, const std::optional<T>& value) {
        if (value) opcode(code).u8(static_cast<std::uint32_t>(*value));
        return *this;
    }
    template <class T>
    ConfigRecordWriter& shortIf(std::uint8_t code, const std::optional<T>& value) {
        if (value) opcode(code).u16(static_cast<std::uint32_t>(*value));
        return *this;
    }
    // The opcode alone when set.
    ConfigRecordWriter& flag(std::uint8_t code, bool set) {
        if (set) opcode(code);
        return *this;
    }
    ConfigRecordWriter& u8(std::uint32_t value);
    ConfigRecordWriter& u16(std::uint32_t value);
    ConfigRecordWriter& u24(std::uint32_t value);
    ConfigRecordWriter& i32(std::int32_t value);
    ConfigRecordWriter& i64(std::int64_t value);
    // One byte below 128, else two bytes with bit 15 set; at most 32767.
    ConfigRecordWriter& smart(std::uint32_t value);
    // 7 bits a byte, least significant first, bit 7 set on all but the last.
    ConfigRecordWriter& varint(std::uint32_t value);
    // -1 as 0x7FFF and 0 to 0x7FFE in two bytes; larger values in four
    // with the top bit set.
    ConfigRecordWriter& smartInt(std::int32_t value);
    // UTF-8 in, CP1252 and a 0 byte out.
    ConfigRecordWriter& text(std::string_view utf8);
    // A 0 byte, then the text.
    ConfigRecordWriter& prefixedText(std::string_view utf8);
    // Opcode 249 and its payload: count, then kind (1 text, 0 integer), key
    // and value per entry. At most 255 entries.
    ConfigRecordWriter& params(const std::vector<ParamEntry>& entries);
    // The payload of opcode 249 alone.
    static std::vector<std::uint8_t> paramsPayload(const std::vector<ParamEntry>& entries);

    // count (1), then from (2), to (2) per pair. At most 255 pairs.
    ConfigRecordWriter& replacements(const std::vector<Replacement>& pairs);
    // count (1), then the ids (2). At most 255 ids.
    ConfigRecordWriter& shortList(const std::vector<std::uint16_t>& ids);
    // varbit, varp, [default], count, count + 1 targets (the opcode not included).
    ConfigRecordWriter& transforms(const TransformList& list);

    // The record with its closing 0.
    [[nodiscard]] std::vector<std::uint8_t> finish();
    // The bytes written, without a closing 0 (files that are not opcode
    // streams).
    [[nodiscard]] std::vector<std::uint8_t> take() { return m_out.take(); }

private:
    ByteWriter m_out;
};

}  // namespace mrth::test
