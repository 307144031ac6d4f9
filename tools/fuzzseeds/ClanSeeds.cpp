// Seeds of the four clan targets, from the fake game server's encoders:
// channels and settings over their flags and versions, deltas of every
// entry type and the sample server's own records, plus a cut record of
// each kind and a delta of a type the format lacks.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "fuzzseeds/SeedSet.h"
#include "gameserver/ClanRecords.h"
#include "gameserver/SampleClans.h"

namespace mrth::test {
namespace {

// Encodes clan records for four targets, one function each, with no state shared between them.
// Each function starts from a full record, stored whole and cut to its first half by AddWithCut,
// and then varies flags, versions or entry types, down to a record or delta with nothing in it.
// The delta functions end with a type byte outside the format, made by changing the tail of an
// encoded delta.
void AddWithCut(SeedSet& seeds, std::vector<std::uint8_t> bytes) {
    // The half is copied before bytes is moved from, since its content cannot be relied on
    // afterwards. The division rounds down: 7 bytes leave 3.
    std::vector<std::uint8_t> cut(bytes.begin(),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    seeds.AddRaw(std::move(bytes));
    seeds.AddRaw(std::move(cut));
}

// A delta whose last entry has a type byte the format does not have.
std::vector<std::uint8_t> WithUnknownType(std::vector<std::uint8_t> delta, std::uint8_t type) {
    // The final byte is replaced by the type and a new 0 goes behind it, so the delta grows by one
    // byte. It must not be empty, as back() needs an element.
    delta.back() = type;
    delta.push_back(0);
    return delta;
}

}  // namespace

SeedSet ClanChannelSeeds() {
    SeedSet seeds;
    AddWithCut(seeds, EncodeClanChannel(SampleClanChannel()));
    for (int flags = 0; flags < 4; ++flags) {
        for (const std::optional<std::uint8_t> version :
             {std::optional<std::uint8_t>{}, std::optional<std::uint8_t>{2},
              std::optional<std::uint8_t>{3}}) {
            // Each pass starts from a new sample, so the member pushed below does not pile up over
            // the 4 * 3 = 12 records.
            ClanChannelRecord record = SampleClanChannel();
            record.hashesBit = (flags & 1) != 0;
            record.namesBit = (flags & 2) != 0;
            record.version = version;
            record.option = static_cast<std::uint8_t>(flags);
            // The name ends in C3 A9, one accented letter in UTF-8, so it has more bytes than
            // characters.
            record.members.push_back({0x0102030405060708, "Bram \xC3\xA9", 127, 65535, 2});
            seeds.AddRaw(EncodeClanChannel(record));
        }
    }
    ClanChannelRecord empty;
    seeds.AddRaw(EncodeClanChannel(empty));
    return seeds;
}

SeedSet ClanChannelDeltaSeeds() {
    SeedSet seeds;
    AddWithCut(seeds, EncodeClanChannelDelta(SampleClanChannelDelta()));
    const std::vector<ClanChannelEntry> every = EveryClanChannelEntry();
    AddWithCut(seeds, EncodeClanChannelDelta({1, 2, every}));
    for (const ClanChannelEntry& entry : every)
        seeds.AddRaw(EncodeClanChannelDelta({1, 2, {entry}}));
    ClanChannelEntry emptyName;
    emptyName.type = 4;
    seeds.AddRaw(EncodeClanChannelDelta({1, 2, {emptyName}}));
    seeds.AddRaw(EncodeClanChannelDelta({1, 2, {}}));
    // 6 lies outside the channel format, as 16 does outside the settings format below. If a format
    // gains that type, its number here has to move on.
    seeds.AddRaw(WithUnknownType(EncodeClanChannelDelta({1, 2, {every[0]}}), 6));
    return seeds;
}

SeedSet ClanSettingsSeeds() {
    SeedSet seeds;
    AddWithCut(seeds, EncodeClanSettings(SampleClanSettings()));
    for (std::uint8_t version = 1; version <= 6; ++version) {
        for (int flags = 0; flags < 4; ++flags) {
            ClanSettingsRecord record = SampleClanSettings();
            // The fields below are set the same way for all six versions, so the 6 * 4 = 24
            // records differ only in version and the two flags.
            record.version = version;
            record.userHashes = (flags & 1) != 0;
            record.names = (flags & 2) != 0;
            record.headerValue1 = 5;
            record.headerValue2 = -9;
            record.baseFlag = 1;
            record.baseOptions = {1, -2, 3, -4};
            record.members.push_back({0x44, "Bram", 125, -1, 600, 1});
            record.members.push_back({0x45, "Cora", 127, 0x0F0F, 7, 2});
            record.banned = {{0x46, "Spam"}};
            // The second value, 1 << 40, needs more than 32 bits. The last entry repeats the
            // leading 0 and 1 of the first with 8 in place of -5.
            record.variables = {{0, 1, -5, {}},
                                {1, 2, std::int64_t{1} << 40, {}},
                                {2, 3, 0, "text"},
                                {3, 4, 0, {}},
                                {0, 1, 8, {}}};
            seeds.AddRaw(EncodeClanSettings(record));
        }
    }
    seeds.AddRaw(EncodeClanSettings(ClanSettingsRecord{}));
    return seeds;
}

SeedSet ClanSettingsDeltaSeeds() {
    SeedSet seeds;
    const std::vector<ClanSettingsEntry> every = EveryClanSettingsEntry();
    AddWithCut(seeds, EncodeClanSettingsDelta({1, 2, every}));
    for (const ClanSettingsEntry& entry : every)
        seeds.AddRaw(EncodeClanSettingsDelta({1, 2, {entry}}));
    // Bit ranges past bit 31, and a start above the end.
    ClanSettingsEntry bits = every[6];
    // Entries 6 and 10 are picked by position, so reordering EveryClanSettingsEntry would put
    // these bit ranges on other entry types.
    bits.startBit = 40;
    bits.endBit = 45;
    ClanSettingsEntry reversed = every[10];
    reversed.startBit = 9;
    reversed.endBit = 3;
    seeds.AddRaw(EncodeClanSettingsDelta({1, 2, {bits, reversed}}));
    seeds.AddRaw(EncodeClanSettingsDelta({1, 2, {}}));
    seeds.AddRaw(WithUnknownType(EncodeClanSettingsDelta({1, 2, {every[0]}}), 16));
    return seeds;
}

}  // namespace mrth::test
