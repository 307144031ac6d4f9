/*
 * Turns clan channel and clan settings records into the bytes of their packet bodies, field by
 * field and big-endian. Each encoder creates a ClanRecordWriter, appends the record's fields in
 * wire order and returns take(). A bad field does not stop the writing: the writer remembers the
 * failure, goes on appending, and take() then gives an empty vector in place of the bytes. The two
 * delta encoders hand each entry to a per-type writer and close the list with a zero type byte, as
 * no count is sent.
 */
#include "gameserver/ClanRecords.h"

#include <utility>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {
namespace {

constexpr std::uint8_t NoHashByte = 0xFF;
// Thirty bits, because the variable's type takes the top two bits of the same 32-bit word.
constexpr std::uint32_t MaxVariableKey = 0x3FFFFFFF;

// Big-endian appends; a record that cannot be written marks itself failed.
class ClanRecordWriter {
public:
    void u8(std::uint64_t value) { m_bytes.push_back(static_cast<std::uint8_t>(value)); }
    void u16(std::uint64_t value) { put(value, 2); }
    void u32(std::uint64_t value) { put(value, 4); }
    void u64(std::uint64_t value) { put(value, 8); }
    void i8(std::int8_t value) { u8(static_cast<std::uint8_t>(value)); }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
    // The Buffer does the string encoding; only the bytes up to its position are copied out.
    void text(const std::string& value) {
        tarnwick::Buffer encoded(tarnwick::Buffer::stringBytes(value));
        encoded.writeString(value);
        m_bytes.insert(m_bytes.end(), encoded.data(), encoded.data() + encoded.position());
    }
    void optionalHash(const std::optional<std::int64_t>& hash) {
        if (!hash) {
            u8(NoHashByte);
            return;
        }
        // The top byte goes out first, so a hash of -1 would start like the no-hash marker. The
        // unsigned cast matters: a signed shift would give -1, which never equals 0xFF.
        if ((static_cast<std::uint64_t>(*hash) >> 56) == NoHashByte) m_failed = true;
        i64(*hash);
    }
    // A count field of bytes bytes; too many marks the record failed.
    void count(std::size_t value, int bytes) {
        // One byte allows up to 255 and two bytes up to 65535; 256 in one byte would otherwise be
        // written as 0.
        if (value >= (std::uint64_t{1} << (8 * bytes))) m_failed = true;
        put(value, bytes);
    }
    void fail() { m_failed = true; }

    // Moves the bytes out, so it is the last call on a writer. Every encoder writes at least one
    // byte, so an empty result can only mean failure.
    std::vector<std::uint8_t> take() {
        return m_failed ? std::vector<std::uint8_t>{} : std::move(m_bytes);
    }

private:
    void put(std::uint64_t value, int bytes) {
        // With two bytes the shifts are 8 and 0, so 0x1234 is written as 0x12, 0x34.
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    std::vector<std::uint8_t> m_bytes;
    // Never cleared, so one bad field spoils the whole record.
    bool m_failed = false;
};

void writeChannelEntry(ClanRecordWriter& out, const ClanChannelEntry& entry) {
    // A type of 257 would narrow to 1 here, but the switch tests the full int and fails it.
    out.u8(static_cast<std::uint8_t>(entry.type));
    switch (entry.type) {
        case 1:
            out.optionalHash(entry.hash);
            out.text(entry.name);
            out.u16(entry.world);
            out.i8(entry.rank);
            out.i64(entry.extraValue);
            break;
        case 2:
        case 5:
            // Type 5 is the type 2 body with a spare byte in front and a flag behind.
            if (entry.type == 5) out.u8(entry.spare);
            out.u16(entry.index);
            out.i8(entry.rank);
            out.u16(entry.world);
            out.i64(entry.extraValue);
            out.text(entry.name);
            if (entry.type == 5) out.u8(entry.flag);
            break;
        case 3:
            out.u16(entry.index);
            out.u8(entry.spare);
            out.optionalHash(entry.hash);
            break;
        case 4:
            out.text(entry.name);
            // An empty name ends the entry: the option and rank limits are left out.
            if (entry.name.empty()) break;
            out.u8(entry.option);
            out.i8(entry.rankLimit1);
            out.i8(entry.rankLimit2);
            break;
        default:
            // Type 0 lands here too, since a zero type byte marks the end of the list.
            out.fail();
            break;
    }
}

void writeSettingsEntry(ClanRecordWriter& out, const ClanSettingsEntry& entry) {
    out.u8(static_cast<std::uint8_t>(entry.type));
    switch (entry.type) {
        case 1:
        case 3:
        case 13:
            out.optionalHash(entry.hash);
            out.text(entry.text);
            if (entry.type == 13) out.u16(entry.joinValue);
            break;
        case 2:
            out.u16(entry.index);
            out.i8(entry.rank);
            break;
        case 4:
            out.u8(entry.flag);
            for (const std::int8_t option : entry.options) out.i8(option);
            break;
        case 5:
        case 6:
        case 15:
            out.u16(entry.index);
            break;
        case 7:
        case 11:
            // Types 7 and 11 differ only in this first field: a 16-bit index or a 32-bit key.
            if (entry.type == 7)
                out.u16(entry.index);
            else
                out.i32(entry.key);
            out.i32(static_cast<std::int32_t>(entry.value));
            out.u8(entry.startBit);
            out.u8(entry.endBit);
            break;
        case 8:
        case 9:
        case 10:
            // The key goes out as a whole int, with no type bits packed in; the entry type alone
            // tells how the value is written.
            out.i32(entry.key);
            if (entry.type == 8)
                out.i32(static_cast<std::int32_t>(entry.value));
            else if (entry.type == 9)
                out.i64(entry.value);
            else
                out.text(entry.text);
            break;
        case 12:
            out.text(entry.text);
            out.i32(static_cast<std::int32_t>(entry.value));
            break;
        case 14:
            out.u16(entry.index);
            out.u8(entry.flag);
            break;
        default:
            out.fail();
            break;
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeClanChannel(const ClanChannelRecord& record) {
    ClanRecordWriter out;
    // Bit 2 tests whether a version is present, not its value, so version 0 still sets it. A
    // default record gives 2 | 4 = 6, followed by the version byte 3.
    out.u8((record.hashesBit ? 1 : 0) | (record.namesBit ? 2 : 0) | (record.version ? 4 : 0));
    if (record.version) out.u8(*record.version);
    const int version = record.version ? *record.version : 2;
    out.i64(record.clanHash);
    out.i64(record.updateNumber);
    out.text(record.name);
    out.u8(record.option);
    // Limit 2 comes before limit 1 here, the reverse of delta entry type 4.
    out.i8(record.rankLimit2);
    out.i8(record.rankLimit1);
    out.count(record.members.size(), 2);
    for (const ClanChannelRecord::Member& member : record.members) {
        if (record.hashesBit) out.i64(member.userHash);
        out.text(member.name);
        out.i8(member.rank);
        out.u16(member.world);
        if (version >= 3) out.u8(member.flag);
    }
    return out.take();
}

std::vector<std::uint8_t> EncodeClanChannelDelta(const ClanChannelDeltaRecord& record) {
    ClanRecordWriter out;
    out.i64(record.clanHash);
    out.i64(record.updateNumber);
    for (const ClanChannelEntry& entry : record.entries) writeChannelEntry(out, entry);
    out.u8(0);
    return out.take();
}

std::vector<std::uint8_t> EncodeClanSettings(const ClanSettingsRecord& record) {
    ClanRecordWriter out;
    out.u8(record.version);
    out.u8((record.userHashes ? 1 : 0) | (record.names ? 2 : 0));
    out.i32(record.updateNumber);
    out.i32(record.headerValue1);
    // Both counts stand together ahead of the name, well before the lists they measure.
    out.count(record.members.size(), 2);
    out.count(record.banned.size(), 1);
    out.text(record.name);
    if (record.version >= 4) out.i32(record.headerValue2);
    out.u8(record.baseFlag);
    for (const std::int8_t option : record.baseOptions) out.i8(option);
    for (const ClanSettingsRecord::Member& member : record.members) {
        if (record.userHashes) out.i64(member.userHash);
        if (record.names) out.text(member.name);
        out.i8(member.rank);
        if (record.version >= 2) out.i32(member.bits);
        if (record.version >= 5) out.u16(member.joinValue);
        if (record.version >= 6) out.u8(member.flag);
    }
    for (const ClanSettingsRecord::Banned& banned : record.banned) {
        // With both flags off a banned entry takes no bytes and shows only in the count.
        if (record.userHashes) out.i64(banned.userHash);
        if (record.names) out.text(banned.name);
    }
    if (record.version >= 3) {
        out.count(record.variables.size(), 2);
        for (const ClanSettingsRecord::Variable& variable : record.variables) {
            // The unsigned cast turns a negative key into a large number, so this one comparison
            // rejects both ends of the range.
            if (variable.type > 3 || static_cast<std::uint32_t>(variable.key) > MaxVariableKey)
                out.fail();
            // Type 2 with key 5 becomes 0x80000005. Type 3 has no value, so this word is its whole
            // entry.
            out.u32(std::uint32_t{variable.type} << 30 | static_cast<std::uint32_t>(variable.key));
            if (variable.type == 0)
                out.i32(static_cast<std::int32_t>(variable.value));
            else if (variable.type == 1)
                out.i64(variable.value);
            else if (variable.type == 2)
                out.text(variable.text);
        }
    }
    return out.take();
}

std::vector<std::uint8_t> EncodeClanSettingsDelta(const ClanSettingsDeltaRecord& record) {
    ClanRecordWriter out;
    out.i64(record.clanHash);
    // The update number is 32 bits here but 64 in the channel delta.
    out.i32(record.updateNumber);
    for (const ClanSettingsEntry& entry : record.entries) writeSettingsEntry(out, entry);
    out.u8(0);
    return out.take();
}

}  // namespace mrth::test
