/*
 * Holds fixed clan data and turns it into the packets a sample server sends. SampleClanPackets
 * encodes the sample channel, settings and delta; the channel and the delta share the constants
 * for hash and update number, which ties one to the other. The two Every functions stand apart
 * from this path and give one entry for each type.
 */
#include "gameserver/SampleClans.h"

#include "gameserver/InterfacePacketEncoder.h"

namespace mrth::test {
namespace {

constexpr std::int64_t SampleClanHash = 0x5E1F0000C1A4ll;
constexpr std::int64_t FirstUpdateNumber = 1;
constexpr const char* SampleClanName = "Oakhollow";
constexpr std::int8_t UnrankedMember = -1;
constexpr std::uint16_t SampleWorld = 1;

}  // namespace

ClanChannelRecord SampleClanChannel() {
    ClanChannelRecord channel;
    channel.clanHash = SampleClanHash;
    channel.updateNumber = FirstUpdateNumber;
    channel.name = SampleClanName;
    channel.rankLimit1 = 0;
    channel.rankLimit2 = 1;
    channel.members = {{0, "Ann", UnrankedMember, SampleWorld, 0}};
    return channel;
}

ClanSettingsRecord SampleClanSettings() {
    ClanSettingsRecord settings;
    settings.updateNumber = 1;
    settings.name = SampleClanName;
    // Ann, the only member, becomes the owner.
    settings.members = {{0, "Ann", 1, 0, 0, 0}};
    return settings;
}

ClanChannelDeltaRecord SampleClanChannelDelta() {
    ClanChannelDeltaRecord delta;
    delta.clanHash = SampleClanHash;
    // The same number as in SampleClanChannel, not the next one: it names the channel state the
    // delta starts from.
    delta.updateNumber = FirstUpdateNumber;
    ClanChannelEntry join;
    join.type = 1;
    join.name = "Bram";
    join.rank = 0;
    join.world = SampleWorld;
    delta.entries = {join};
    return delta;
}

// Entry i has type i + 1. Only the type 1 entry is given a value in the optional second field.
std::vector<ClanChannelEntry> EveryClanChannelEntry() {
    std::vector<ClanChannelEntry> entries(5);
    entries[0] = {1, 0x1234, "Cora", 0, 2, 3, 40};
    entries[1] = {2, std::nullopt, "Ann Two", 0, 4, 5, -6};
    entries[2] = {3, std::nullopt, {}, 2};
    entries[3].type = 4;
    entries[3].name = "Hollow";
    entries[3].option = 1;
    entries[3].rankLimit1 = -1;
    entries[3].rankLimit2 = 3;
    entries[4] = {5, std::nullopt, "Bram", 1, -1, 9, 1};
    entries[4].flag = 1;
    return entries;
}

std::vector<ClanSettingsEntry> EveryClanSettingsEntry() {
    std::vector<ClanSettingsEntry> entries(15);
    for (int type = 1; type <= 15; ++type) {
        ClanSettingsEntry& entry = entries[static_cast<std::size_t>(type - 1)];
        // The fields are filled whatever the type, and the conditions single out the types that
        // need another value.
        entry.type = type;
        entry.text = type == 10 ? "a setting" : "Cora";
        entry.index = type == 15 ? 1 : 0;
        entry.rank = 125;
        entry.flag = 1;
        entry.options = {1, 2, 3, 4};
        entry.key = type == 11 ? 5 : 0x40000001;
        // Type 9 gets 2^40, which does not fit in 32 bits; the int64 operand is needed because
        // shifting a plain int by 40 is undefined.
        entry.value = type == 9 ? std::int64_t{1} << 40 : 0x1234;
        entry.startBit = 4;
        entry.endBit = 11;
        entry.joinValue = 600;
    }
    entries[0].hash = 0x55;
    return entries;
}

// The channel goes out before the deltas that change it. Both slots get the same bytes, encoded
// once.
std::vector<ServerPacket> SampleClanPackets() {
    const std::vector<std::uint8_t> channel = EncodeClanChannel(SampleClanChannel());
    const std::vector<std::uint8_t> delta = EncodeClanChannelDelta(SampleClanChannelDelta());
    return {
        serverpacket::clanPacket(62, ListenedClanSlotByte, channel),
        serverpacket::clanPacket(62, SampleClanListSlot, channel),
        serverpacket::clanPacket(44, ListenedClanSlotByte,
                                 EncodeClanSettings(SampleClanSettings())),
        serverpacket::clanPacket(3, ListenedClanSlotByte, delta),
        serverpacket::clanPacket(3, SampleClanListSlot, delta),
    };
}

}  // namespace mrth::test
