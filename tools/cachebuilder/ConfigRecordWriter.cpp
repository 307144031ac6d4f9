/*
 * Builds config records byte by byte through chained calls, each appending to one ByteWriter and
 * returning the writer itself. A record is a run of opcodes with their operands, closed by
 * finish() with a 0 byte; payloads that are not whole records are taken without that end. Input
 * that the checked forms cannot hold stops the process with a message, so a bad fixture fails
 * where it is built and not later in a decoder. The plain integer writers don't check and simply
 * keep the low bits.
 */
#include "cachebuilder/ConfigRecordWriter.h"

#include <cstdio>
#include <cstdlib>

#include "core/Cp1252.h"

namespace mrth::test {
namespace {

constexpr std::size_t MaxParams = 255;
constexpr std::size_t MaxListEntries = 255;
constexpr std::uint8_t TextKind = 1;
constexpr std::uint8_t IntegerKind = 0;
// Stands for -1 in a smart integer, so the real value 32767 has to take the four-byte form.
constexpr std::int32_t SmartNone = 0x7FFF;
constexpr std::uint32_t SmartWideBit = 0x80000000u;

// A description no record can hold is a mistake in the fixture.
[[noreturn]] void Refuse(const char* what) {
    std::fprintf(stderr, "cachebuilder: %s\n", what);
    std::abort();
}

// The part shared by params() and paramsPayload(): a count byte, then for each entry its kind, a
// 24-bit key and the value. Entries keep the caller's order, and repeated keys are written as they
// come.
void writeParams(ConfigRecordWriter& out, const std::vector<ParamEntry>& entries) {
    if (entries.size() > MaxParams) Refuse("at most 255 parameters in one block");
    out.u8(static_cast<std::uint32_t>(entries.size()));
    for (const ParamEntry& entry : entries) {
        if (const auto* text = std::get_if<std::string>(&entry.value)) {
            out.u8(TextKind).u24(entry.key).text(*text);
        } else {
            out.u8(IntegerKind).u24(entry.key).i32(std::get<std::int32_t>(entry.value));
        }
    }
}

}  // namespace

ConfigRecordWriter& ConfigRecordWriter::opcode(std::uint8_t code) {
    // finish() writes 0 as the end mark, so an opcode of 0 would end the record early.
    if (code == 0) Refuse("opcode 0 ends a record");
    m_out.u8(code);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::u8(std::uint32_t value) {
    m_out.u8(value);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::u16(std::uint32_t value) {
    m_out.u16(value);
    return *this;
}

// Bits above the 24th are dropped: 0xFFFFFF is kept whole, but 0x1000000 would be written as 0.
ConfigRecordWriter& ConfigRecordWriter::u24(std::uint32_t value) {
    m_out.u8(value >> 16);
    m_out.u16(value);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::i32(std::int32_t value) {
    m_out.u32(static_cast<std::uint32_t>(value));
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::i64(std::int64_t value) {
    // Converted to unsigned first, so that the shift brings no sign bits into the high half.
    const auto bits = static_cast<std::uint64_t>(value);
    m_out.u32(static_cast<std::uint32_t>(bits >> 32));
    m_out.u32(static_cast<std::uint32_t>(bits));
    return *this;
}

// The top bit of the first byte tells the width: 127 is the single byte 0x7F, while 128 is 0x80
// 0x80.
ConfigRecordWriter& ConfigRecordWriter::smart(std::uint32_t value) {
    if (value > 0x7FFF) Refuse("an unsigned smart holds at most 32767");
    if (value < 128) {
        m_out.u8(value);
    } else {
        m_out.u16(value | 0x8000);
    }
    return *this;
}

// Seven bits at a time, lowest first, with the top bit set on each byte but the last: 300 becomes
// 0xAC 0x02. This is the one integer form here that isn't big-endian.
ConfigRecordWriter& ConfigRecordWriter::varint(std::uint32_t value) {
    while (value >= 0x80) {
        m_out.u8((value & 0x7F) | 0x80);
        value >>= 7;
    }
    m_out.u8(value);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::smartInt(std::int32_t value) {
    if (value < -1) Refuse("a smart integer is -1 or more");
    if (value == -1) return u16(SmartNone);
    // The top bit of the first byte again tells the width: 32766 is 7F FE, -1 is 7F FF, and 32767
    // is 80 00 7F FF.
    if (value < SmartNone) return u16(static_cast<std::uint32_t>(value));
    m_out.u32(static_cast<std::uint32_t>(value) | SmartWideBit);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::prefixedText(std::string_view utf8) {
    u8(0);
    return text(utf8);
}

ConfigRecordWriter& ConfigRecordWriter::text(std::string_view utf8) {
    std::string cp1252;
    // Converted before the loop, so the bytes tested and written are those of the code page and
    // not of UTF-8.
    Utf8ToCp1252(utf8, cp1252);
    for (const char c : cp1252) {
        // A 0 byte ends the text, so one inside it would cut it short and leave the rest to be
        // read as further opcodes.
        if (c == '\0') Refuse("a record text cannot hold a 0 byte");
        m_out.u8(static_cast<std::uint8_t>(c));
    }
    m_out.u8(0);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::params(const std::vector<ParamEntry>& entries) {
    opcode(ParamsOpcode);
    writeParams(*this, entries);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::replacements(const std::vector<Replacement>& pairs) {
    if (pairs.size() > MaxListEntries) Refuse("at most 255 replacement pairs");
    // Counts pairs, not ids: two pairs give a 2 followed by eight bytes.
    u8(static_cast<std::uint32_t>(pairs.size()));
    for (const auto& [from, to] : pairs) u16(from).u16(to);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::shortList(const std::vector<std::uint16_t>& ids) {
    if (ids.size() > MaxListEntries) Refuse("at most 255 ids in a list");
    u8(static_cast<std::uint32_t>(ids.size()));
    for (const std::uint16_t id : ids) u16(id);
    return *this;
}

ConfigRecordWriter& ConfigRecordWriter::transforms(const TransformList& list) {
    // The count is stored less one, so 256 targets fit in a byte as 255; an empty list has no
    // form.
    if (list.targets.empty() || list.targets.size() > MaxListEntries + 1)
        Refuse("a transform list holds 1 to 256 targets");
    u16(list.varbit).u16(list.varp);
    // Nothing in these bytes tells whether the default is present, so the opcode written before
    // them has to.
    if (list.defaultTarget) u16(*list.defaultTarget);
    u8(static_cast<std::uint32_t>(list.targets.size() - 1));
    for (const std::uint16_t target : list.targets) u16(target);
    return *this;
}

std::vector<std::uint8_t> ConfigRecordWriter::paramsPayload(
    const std::vector<ParamEntry>& entries) {
    ConfigRecordWriter out;
    writeParams(out, entries);
    return out.m_out.take();
}

std::vector<std::uint8_t> ConfigRecordWriter::finish() {
    // Only whole records get this end mark. The bytes are moved out, so a writer is finished once.
    m_out.u8(0);
    return m_out.take();
}

}  // namespace mrth::test
