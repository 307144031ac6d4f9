/*
 * Flattens a hiscore results record into big-endian bytes, each table as its count and then
 * ten-byte entries, with the overall rank and value between the two tables.
 */
#include "gameserver/HiscoreResultsRecord.h"

namespace mrth::test {

namespace {

void putBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    // Starts at the highest byte wanted: 0x1234 in 2 bytes uses shifts 8 and 0, giving 12 34.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putEntries(std::vector<std::uint8_t>& out,
                const std::vector<HiscoreResultsRecord::Entry>& entries) {
    for (const HiscoreResultsRecord::Entry& entry : entries) {
        putBigEndian(out, entry.index, 2);
        putBigEndian(out, static_cast<std::uint32_t>(entry.rank), 4);
        putBigEndian(out, entry.value, 4);
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeHiscoreResults(const HiscoreResultsRecord& record) {
    // The counts get one byte and two, so 256 skills would wrap to 0 ahead of 256 entries.
    if (record.skills.size() > 0xFF || record.activities.size() > 0xFFFF) return {};
    std::vector<std::uint8_t> out;
    out.push_back(record.version);
    out.push_back(static_cast<std::uint8_t>(record.skills.size()));
    putEntries(out, record.skills);
    putBigEndian(out, static_cast<std::uint32_t>(record.overallRank), 4);
    putBigEndian(out, static_cast<std::uint64_t>(record.overallValue), 8);
    putBigEndian(out, record.activities.size(), 2);
    putEntries(out, record.activities);
    return out;
}

}  // namespace mrth::test
