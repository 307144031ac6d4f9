#pragma once
// Seed inputs of one fuzz target, built with the project's encoders. The
// first byte of most targets selects the decoder; Add puts it in front.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrth::test {

class SeedSet {
public:
    void Add(std::uint8_t selector, std::span<const std::uint8_t> body);
    void Add(std::uint8_t selector, std::string_view text);
    void AddRaw(std::vector<std::uint8_t> bytes) { m_seeds.push_back(std::move(bytes)); }
    // The body behind a target's header of several bytes.
    void AddBehind(const std::array<std::uint8_t, 8>& header, std::span<const std::uint8_t> body);

    const std::vector<std::vector<std::uint8_t>>& Seeds() const { return m_seeds; }

private:
    std::vector<std::vector<std::uint8_t>> m_seeds;
};

// A server packet as the packet targets read their input: the type byte,
// the body's length in 16 bits big-endian, the body.
void AppendPacketRecord(std::vector<std::uint8_t>& out,
                        const std::pair<int, std::vector<std::uint8_t>>& packet);

// Database files of the tables made hostile, one a case (HostileCases, but
// the many-table one, megabytes large), for the database files' targets.
struct OwnedTable;
void AddHostileDatabaseSeeds(SeedSet& seeds, std::span<const OwnedTable> tables);

// One builder per fuzz target (the target's selector layout is in its source).
SeedSet ConfigSeeds();
SeedSet CacheRecordSeeds();
SeedSet CacheWorkerSeeds();
SeedSet CacheReplySeeds();
SeedSet CacheStoreSeeds();
SeedSet CacheStreamSeeds();
SeedSet PngSeeds();
SeedSet SpriteArchiveSeeds();
SeedSet PixCallSeeds();
SeedSet WebMessageSeeds();
SeedSet PreferenceFileSeeds();
SeedSet StartupTextSeeds();
SeedSet ModelSeeds();
SeedSet SkeletalSeeds();
SeedSet AnimFrameSeeds();
SeedSet ServerStreamSeeds();
SeedSet InterfaceSeeds();
SeedSet FontSeeds();
SeedSet ZoneUpdateSeeds();
SeedSet TextureSeeds();
SeedSet MaterialDefinitionSeeds();
SeedSet TerrainSeeds();
SeedSet ScriptSeeds();
SeedSet PlayerInfoSeeds();
SeedSet NpcInfoSeeds();
SeedSet AppearanceSeeds();
SeedSet ServerPacketSeeds();
SeedSet LocationSeeds();
SeedSet RegionPacketSeeds();
SeedSet WorldListSeeds();
SeedSet HiscoreSeeds();
SeedSet SongSeeds();
SeedSet MidiSeeds();
SeedSet MusicPatchSeeds();
SeedSet SoundEffectSeeds();
SeedSet VorbisSetupSeeds();
SeedSet VorbisSampleSeeds();
SeedSet SongPlaybackSeeds();
SeedSet RawPcmStreamSeeds();
SeedSet StreamDecoderSeeds();
SeedSet ConsoleCommandSeeds();
SeedSet EnumOpsSeeds();
SeedSet ServerReaderSeeds();
SeedSet SocialListSeeds();
SeedSet ConsoleSeeds();
SeedSet WorldMapSeeds();
SeedSet ClanChannelSeeds();
SeedSet ClanChannelDeltaSeeds();
SeedSet ClanSettingsSeeds();
SeedSet ClanSettingsDeltaSeeds();
SeedSet TradingPostSeeds();
SeedSet GpuTextureSeeds();
SeedSet PlatformAnswerSeeds();
SeedSet LootTrackerSeeds();
SeedSet PriceFileSeeds();
SeedSet HighlightFileSeeds();

}  // namespace mrth::test
