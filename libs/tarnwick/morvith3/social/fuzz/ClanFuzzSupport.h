/*
 * Turns raw bytes into models and traps on the first broken rule. Each fuzz target wraps its input
 * with bufferOf and decodes it, then sets the result against a known partner: a fuzzed delta meets
 * a sample model, and a fuzzed model meets a delta holding every entry type. readAll runs after a
 * decode or an apply, so a delta that leaves a model inconsistent stops the run there.
 */
#pragma once
// What the clan fuzz targets share: the input as a buffer, the records and
// deltas the fake game server's encoders make to decode and apply beside
// it, and reads of every model field that end the run (a trap) when a
// model breaks its own rules.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ErrorStatus.h"
#include "gameserver/ClanRecords.h"
#include "gameserver/SampleClans.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/ClanChannel.h"
#include "tarnwick/morvith3/social/ClanChannelDelta.h"
#include "tarnwick/morvith3/social/ClanSettings.h"
#include "tarnwick/morvith3/social/ClanSettingsDelta.h"

namespace mrth::tarnwick::clanfuzz {

// Rewinds to 0 after filling, so that a decoder starts at the first byte. The size check keeps a
// null data pointer with size 0 away from appendBytes.
inline Buffer bufferOf(const std::uint8_t* data, std::size_t size) {
    Buffer buffer(size);
    if (size > 0) buffer.appendBytes(data, size);
    buffer.setPosition(0);
    return buffer;
}

inline Buffer bufferOf(const std::vector<std::uint8_t>& bytes) {
    return bufferOf(bytes.data(), bytes.size());
}

// Unlike assert, this stays active when NDEBUG is defined.
inline void require(bool holds) {
    if (!holds) __builtin_trap();
}

// The status is dropped, so a failed decode shows only as a null result, which the caller has to
// check.
inline std::shared_ptr<ClanChannel> sampleChannel() {
    mrth::test::ClanChannelRecord record = mrth::test::SampleClanChannel();
    record.members.push_back({0, "Bram", 0, 1, 0});
    Buffer buffer = bufferOf(mrth::test::EncodeClanChannel(record));
    ErrorStatus status;
    return ClanChannel::decode(buffer, status);
}

inline std::shared_ptr<ClanSettings> sampleSettings() {
    mrth::test::ClanSettingsRecord record = mrth::test::SampleClanSettings();
    record.members.push_back({0, "Bram", 125, 0, 0, 0});
    record.banned.push_back({0, "Spam"});
    Buffer buffer = bufferOf(mrth::test::EncodeClanSettings(record));
    ErrorStatus status;
    return ClanSettings::decode(buffer, status);
}

// A delta of every entry type stamped for the channel.
inline std::unique_ptr<ClanChannelDelta> everyChannelEntry(const ClanChannel& channel) {
    // The stamp is copied from the channel because applyToClanChannel refuses a delta that is out
    // of turn; a second apply of the same one returns false.
    Buffer buffer = bufferOf(mrth::test::EncodeClanChannelDelta(
        {channel.clanHash, channel.updateNumber, mrth::test::EveryClanChannelEntry()}));
    ErrorStatus status;
    return ClanChannelDelta::decode(buffer, status);
}

// Stamped 0, 0 whatever the settings hold: applying settings deltas does not hang on a matching
// stamp.
inline std::unique_ptr<ClanSettingsDelta> everySettingsEntry() {
    Buffer buffer =
        bufferOf(mrth::test::EncodeClanSettingsDelta({0, 0, mrth::test::EveryClanSettingsEntry()}));
    ErrorStatus status;
    return ClanSettingsDelta::decode(buffer, status);
}

inline void readAll(const ClanChannel& channel) {
    const std::vector<std::int32_t>& sorted = channel.getSortedMemberIndex();
    require(sorted.size() == channel.members.size());
    for (const std::int32_t index : sorted) require(channel.hasMember(index));
    // Any match will do for findMember, so two members sharing a name still pass.
    for (const ClanChannel::Member& member : channel.members) {
        require(member.world >= 0 && member.world <= 0xFFFF);
        require(channel.findMember(member.name.displayText()) != -1);
    }
}

inline void readAll(const ClanSettings& settings) {
    const std::vector<std::int32_t>& sorted = settings.getSortedMemberIndex();
    require(sorted.size() == settings.members.size());
    for (const std::int32_t index : sorted) require(settings.hasMember(index));
    // Decoded settings always have an owner at 126 once they have members.
    require(settings.members.empty() == (settings.ownerIndex == -1));
    // Without members ownerIndex is -1, which the cast would turn into a huge index.
    if (settings.hasMember(settings.ownerIndex))
        require(settings.members[static_cast<std::size_t>(settings.ownerIndex)].rank ==
                ClanSettings::OwnerRank);
    require(settings.successorIndex == -1 || settings.hasMember(settings.successorIndex));
    require(settings.bannedHashes.size() == settings.bannedNames.size());
    // These answers are dropped; only the reads themselves are exercised, with no result demanded.
    for (std::int32_t i = 0; i < settings.memberCount(); ++i) {
        static_cast<void>(settings.findMember(settings.members[static_cast<std::size_t>(i)].name));
        static_cast<void>(settings.getMemberBits(i, 0, 31));
        static_cast<void>(settings.getMemberBits(i, 31, 31));
    }
    for (const auto& entry : settings.variables) {
        std::int32_t value = 0;
        static_cast<void>(settings.getIntVariable(entry.first, value));
    }
}

}  // namespace mrth::tarnwick::clanfuzz
