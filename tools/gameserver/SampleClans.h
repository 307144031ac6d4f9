#pragma once
// The clan of a sample game server, sent after login: one channel, in the
// listened slot and in list slot 1, with "Ann" unranked in it; the clan's
// settings in the listened slot; then a delta for each channel that adds
// "Bram", so a client shows the list growing.

#include <vector>

#include "gameserver/ClanRecords.h"
#include "gameserver/ServerPacketEncoder.h"

namespace mrth::test {

// The slot byte of the listened clan slot.
constexpr int ListenedClanSlotByte = 0x80;
constexpr int SampleClanListSlot = 1;

ClanChannelRecord SampleClanChannel();
ClanSettingsRecord SampleClanSettings();
// The entries that follow the channel: "Bram" joins.
ClanChannelDeltaRecord SampleClanChannelDelta();

// One entry of every type for a record of the sample's size (indices 0
// and 1 name members, 0 a banned user), for fuzz seeds and targets.
std::vector<ClanChannelEntry> EveryClanChannelEntry();
std::vector<ClanSettingsEntry> EveryClanSettingsEntry();

// Packets 62, 62, 44, 3 and 3, in that order.
std::vector<ServerPacket> SampleClanPackets();

}  // namespace mrth::test
