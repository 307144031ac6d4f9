/*
 * Decodes a binary client script into parallel instruction arrays and switch tables. The layout is
 * found from the end: the last two bytes give the length of the switch block, the 12-byte header
 * lies before that block, and the instruction stream fills the space between the name and the
 * header. Each section gets its own bounded reader, so one section cannot run into the next.
 * Counts are checked against the bytes left before they size a container, and a failure yields
 * null with a text in error.
 */
#include "tarnwick/morvith3/script/ClientScript.h"

#include <cstring>

#include "core/Cp1252.h"

namespace mrth::tarnwick {
namespace {

// Reads below a fixed end; every read checks what is left first.
class ScriptFileReader {
public:
    // Needs position <= end <= bytes.size(); otherwise remaining() wraps around and the checks in
    // the reads no longer hold.
    ScriptFileReader(std::span<const std::uint8_t> bytes, std::size_t position, std::size_t end)
        : m_bytes(bytes), m_position(position), m_end(end) {}

    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_end - m_position; }

    bool u8(std::int32_t& out) {
        if (remaining() < 1) return false;
        out = m_bytes[m_position++];
        return true;
    }
    // High byte first and never negative: 01 02 gives 258. On failure neither out nor the position
    // changes.
    bool u16(std::int32_t& out) {
        if (remaining() < 2) return false;
        out = m_bytes[m_position] << 8 | m_bytes[m_position + 1];
        m_position += 2;
        return true;
    }
    bool i32(std::int32_t& out) {
        if (remaining() < 4) return false;
        // Built unsigned so that a high first byte does not shift into a sign bit; FF FF FF FE
        // becomes -2.
        const std::uint32_t value = static_cast<std::uint32_t>(m_bytes[m_position]) << 24 |
                                    static_cast<std::uint32_t>(m_bytes[m_position + 1]) << 16 |
                                    static_cast<std::uint32_t>(m_bytes[m_position + 2]) << 8 |
                                    m_bytes[m_position + 3];
        out = static_cast<std::int32_t>(value);
        m_position += 4;
        return true;
    }
    // CP1252 up to a 0 byte before the end, as UTF-8.
    bool text(std::string& out) {
        const std::uint8_t* start = m_bytes.data() + m_position;
        // The search stops at the section's end, so a 0 byte in a later section does not count as
        // the terminator.
        const void* terminator = remaining() == 0 ? nullptr : std::memchr(start, 0, remaining());
        if (terminator == nullptr) return false;
        const auto length =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(terminator) - start);
        out.clear();
        Cp1252ToUtf8(reinterpret_cast<const char*>(start), length, out);
        // Steps over the terminator too, so an empty text still takes one byte.
        m_position += length + 1;
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position;
    std::size_t m_end;
};

// The smallest instruction: a 16-bit opcode and a byte (or an empty text).
constexpr std::size_t MinInstructionBytes = 3;
// One 32-bit instruction count and four 16-bit local and argument counts.
constexpr std::size_t HeaderBytes = 12;
// A 32-bit case value and a 32-bit offset.
constexpr std::size_t SwitchEntryBytes = 8;

bool fail(std::string& error, const char* text) {
    error = text;
    return false;
}

bool decodeSwitchBlock(ClientScript& script, ScriptFileReader& block, std::string& error) {
    std::int32_t tableCount = 0;
    if (!block.u8(tableCount)) return fail(error, "switch block cut short");
    script.switchTables.resize(static_cast<std::size_t>(tableCount));
    for (ClientScript::SwitchTable& table : script.switchTables) {
        std::int32_t entries = 0;
        if (!block.u16(entries)) return fail(error, "switch table count cut short");
        // With 20 bytes left at most 2 entries pass. This bounds the reserve and guarantees that
        // the reads in the loop succeed, which is why their results are dropped.
        if (static_cast<std::size_t>(entries) > block.remaining() / SwitchEntryBytes)
            return fail(error, "switch table longer than its block");
        table.reserve(static_cast<std::size_t>(entries));
        for (std::int32_t i = 0; i < entries; ++i) {
            std::int32_t value = 0;
            std::int32_t offset = 0;
            (void)block.i32(value);
            (void)block.i32(offset);
            table[value] = offset;  // a repeated case keeps the later offset
        }
    }
    if (block.remaining() != 0) return fail(error, "switch block longer than its tables");
    return true;
}

// Opcode and operands of one instruction share an index; each instruction fills either its int or
// its string slot.
bool decodeStream(ClientScript& script, ScriptFileReader& stream, std::int32_t count,
                  std::string& error) {
    const auto size = static_cast<std::size_t>(count);
    script.opcodes.resize(size);
    script.intOperands.resize(size);
    script.stringOperands.resize(size);
    std::size_t i = 0;
    while (stream.remaining() != 0) {
        // Checked before the operand reads, which write straight into slot i.
        if (i == size) return fail(error, "more instructions than counted");
        std::int32_t opcode = 0;
        if (!stream.u16(opcode)) return fail(error, "opcode cut short");
        bool read = false;
        if (opcode == ClientScript::PushStringOpcode) {
            read = stream.text(script.stringOperands[i]);
        } else if (ClientScript::hasByteOperand(opcode)) {
            read = stream.u8(script.intOperands[i]);
        } else {
            read = stream.i32(script.intOperands[i]);
        }
        if (!read) return fail(error, "operand cut short");
        script.opcodes[i++] = opcode;
    }
    if (i != size) return fail(error, "fewer instructions than counted");
    return true;
}

}  // namespace

std::shared_ptr<ClientScript> ClientScript::decode(std::span<const std::uint8_t> file,
                                                   std::string& error) {
    const std::size_t size = file.size();
    if (size < MinFileBytes) return fail(error, "file too short"), nullptr;
    const std::size_t switchBytes = static_cast<std::size_t>(file[size - 2]) << 8 | file[size - 1];
    // Even a block without tables holds its table count byte.
    if (switchBytes < 1) return fail(error, "switch block length 0"), nullptr;
    if (switchBytes > size - 2 - HeaderBytes)
        return fail(error, "trailer points outside the file"), nullptr;
    // For a 40-byte file with a 1-byte switch block this is 25: header 25 to 36, block 37, trailer
    // 38 and 39.
    const std::size_t headerStart = size - 2 - switchBytes - HeaderBytes;

    auto script = std::make_shared<ClientScript>();
    ScriptFileReader nameReader(file, 0, headerStart);
    if (!nameReader.text(script->name)) return fail(error, "name runs into the header"), nullptr;

    ScriptFileReader header(file, headerStart, headerStart + HeaderBytes);
    // The header reads cannot fail, since the trailer check left room for all 12 bytes.
    std::int32_t count = 0;
    (void)header.i32(count);
    (void)header.u16(script->intLocalCount);
    (void)header.u16(script->stringLocalCount);
    (void)header.u16(script->intArgCount);
    (void)header.u16(script->stringArgCount);
    const std::size_t streamBytes = headerStart - nameReader.position();
    // Caps the count before decodeStream sizes three arrays by it: a 10-byte stream allows at most
    // 3 instructions.
    if (count < 0 || static_cast<std::size_t>(count) > streamBytes / MinInstructionBytes)
        return fail(error, "instruction count beyond the stream"), nullptr;
    if (script->intArgCount > script->intLocalCount ||
        script->stringArgCount > script->stringLocalCount)
        return fail(error, "more arguments than locals"), nullptr;

    ScriptFileReader block(file, headerStart + HeaderBytes, size - 2);
    if (!decodeSwitchBlock(*script, block, error)) return nullptr;
    ScriptFileReader stream(file, nameReader.position(), headerStart);
    if (!decodeStream(*script, stream, count, error)) return nullptr;
    return script;
}

}  // namespace mrth::tarnwick
