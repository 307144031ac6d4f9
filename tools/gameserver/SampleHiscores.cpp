/*
 * Answers hiscore lookups with made-up but repeatable results. SampleHiscoreAnswer returns a
 * function that decodes the packet, compares the name asked for with the player's own and replies
 * with an error text or with the encoded SampleHiscoreResults. Packets of other types, and lookups
 * that fail to decode, get an empty list.
 */
#include "gameserver/SampleHiscores.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "gameserver/ClientPacketFields.h"
#include "gameserver/InterfacePacketEncoder.h"

namespace mrth::test {
namespace {

constexpr int HiscoreLookupPacket = 95;
constexpr std::uint16_t SkillCount = 23;
constexpr std::uint16_t ActivityCount = 3;

// The sizes are compared first because std::equal reads b as far as a goes; the casts are needed
// since std::tolower is undefined for most negative values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

HiscoreResultsRecord SampleHiscoreResults(std::int32_t tableCode) {
    HiscoreResultsRecord record;
    const auto table = static_cast<std::uint32_t>(tableCode);
    std::int64_t total = 0;
    for (std::uint16_t skill = 0; skill < SkillCount; ++skill) {
        // For table 2, skill 0 gets value 1014 and rank 102. Over the 23 skills the total is
        // 276000 + 161 * table.
        const std::uint32_t value = 1000u * (skill + 1) + 7u * table;
        record.skills.push_back({skill, static_cast<std::int32_t>(100 + 37 * skill + table), value});
        total += value;
    }
    record.overallRank = static_cast<std::int32_t>(40 + table);
    record.overallValue = total;
    for (std::uint16_t activity = 0; activity < ActivityCount; ++activity) {
        record.activities.push_back(
            {activity, static_cast<std::int32_t>(500 + activity + table), 12u + 3u * activity});
    }
    return record;
}

ClientPacketAnswer SampleHiscoreAnswer(std::string fallbackName) {
    return [fallback = std::move(fallbackName)](const ClientPacketRecord& packet,
                                                const DecodedLoginBlock& block) -> ServerPackets {
        if (packet.type != HiscoreLookupPacket) return {};
        const DecodedClientPacket lookup = DecodeClientPacket(packet.type, packet.body);
        if (!lookup.error.empty()) return {};
        const auto number = static_cast<int>(lookup.number("number"));
        // The login name wins; the fallback, owned by the returned function, serves only a block
        // whose name is empty.
        const std::string& player = block.loginName.empty() ? fallback : block.loginName;
        if (!SameName(lookup.text("name"), player))
            return {serverpacket::hiscoreReply(number, 1, {}, UnknownPlayerText)};
        const std::int32_t table = static_cast<std::int32_t>(lookup.number("table"));
        return {serverpacket::hiscoreReply(number, 0,
                                           EncodeHiscoreResults(SampleHiscoreResults(table)))};
    };
}

}  // namespace mrth::test
