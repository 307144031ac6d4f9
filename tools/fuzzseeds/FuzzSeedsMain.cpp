// Writes the seed corpus of a fuzz target:
//   fuzzseeds TARGET FOLDER
// The corpora under the libraries' fuzz/ folders are this tool's output.
#include <cstdio>
#include <cstring>

#include "cachebuilder/FuzzSeeds.h"
#include "fuzzseeds/SeedSet.h"

namespace {

// Pairs a target's name on the command line with the function that builds its seeds.
struct Target {
    const char* name;
    // Held as a pointer, so the table itself builds nothing; a seed set comes into being just when
    // its target is asked for.
    mrth::test::SeedSet (*build)();
};

// A new target needs a row here to be reachable from the command line, and the usage text picks it
// up from the same row. The search stops at the first match, so a second row with the same name
// would not be reached.
constexpr Target Targets[] = {
    {"fuzz_config", mrth::test::ConfigSeeds},
    {"fuzz_cache_records", mrth::test::CacheRecordSeeds},
    {"fuzz_cache_worker", mrth::test::CacheWorkerSeeds},
    {"fuzz_cache_replies", mrth::test::CacheReplySeeds},
    {"fuzz_cache_store", mrth::test::CacheStoreSeeds},
    {"fuzz_cache_stream", mrth::test::CacheStreamSeeds},
    {"fuzz_png", mrth::test::PngSeeds},
    {"fuzz_sprite_archive", mrth::test::SpriteArchiveSeeds},
    {"fuzz_pix_calls", mrth::test::PixCallSeeds},
    {"fuzz_web_message", mrth::test::WebMessageSeeds},
    {"fuzz_preference_files", mrth::test::PreferenceFileSeeds},
    {"fuzz_startup_text", mrth::test::StartupTextSeeds},
    {"fuzz_model", mrth::test::ModelSeeds},
    {"fuzz_skeletal", mrth::test::SkeletalSeeds},
    {"fuzz_anim_frames", mrth::test::AnimFrameSeeds},
    {"fuzz_server_stream", mrth::test::ServerStreamSeeds},
    {"fuzz_interface", mrth::test::InterfaceSeeds},
    {"fuzz_font", mrth::test::FontSeeds},
    {"fuzz_scene_texture", mrth::test::TextureSeeds},
    {"fuzz_material_definition", mrth::test::MaterialDefinitionSeeds},
    {"fuzz_terrain", mrth::test::TerrainSeeds},
    {"fuzz_script", mrth::test::ScriptSeeds},
    {"fuzz_player_info", mrth::test::PlayerInfoSeeds},
    {"fuzz_npc_info", mrth::test::NpcInfoSeeds},
    {"fuzz_appearance", mrth::test::AppearanceSeeds},
    {"fuzz_server_packets", mrth::test::ServerPacketSeeds},
    {"fuzz_locations", mrth::test::LocationSeeds},
    {"fuzz_region_packets", mrth::test::RegionPacketSeeds},
    {"fuzz_zone_updates", mrth::test::ZoneUpdateSeeds},
    {"fuzz_world_list", mrth::test::WorldListSeeds},
    {"fuzz_hiscore", mrth::test::HiscoreSeeds},
    {"fuzz_song", mrth::test::SongSeeds},
    {"fuzz_midi", mrth::test::MidiSeeds},
    {"fuzz_music_patch", mrth::test::MusicPatchSeeds},
    {"fuzz_sound_effect", mrth::test::SoundEffectSeeds},
    {"fuzz_vorbis_setup", mrth::test::VorbisSetupSeeds},
    {"fuzz_vorbis_sample", mrth::test::VorbisSampleSeeds},
    {"fuzz_song_playback", mrth::test::SongPlaybackSeeds},
    {"fuzz_raw_pcm_stream", mrth::test::RawPcmStreamSeeds},
    {"fuzz_stream_decoder", mrth::test::StreamDecoderSeeds},
    {"fuzz_console_commands", mrth::test::ConsoleCommandSeeds},
    {"fuzz_enum_ops", mrth::test::EnumOpsSeeds},
    {"fuzz_server_reader", mrth::test::ServerReaderSeeds},
    {"fuzz_social_lists", mrth::test::SocialListSeeds},
    {"fuzz_console", mrth::test::ConsoleSeeds},
    {"fuzz_worldmap", mrth::test::WorldMapSeeds},
    {"fuzz_clan_channel", mrth::test::ClanChannelSeeds},
    {"fuzz_clan_channel_delta", mrth::test::ClanChannelDeltaSeeds},
    {"fuzz_clan_settings", mrth::test::ClanSettingsSeeds},
    {"fuzz_clan_settings_delta", mrth::test::ClanSettingsDeltaSeeds},
    {"fuzz_trading_post", mrth::test::TradingPostSeeds},
    {"fuzz_gpu_textures", mrth::test::GpuTextureSeeds},
    {"fuzz_platform_answers", mrth::test::PlatformAnswerSeeds},
    {"fuzz_loot_tracker", mrth::test::LootTrackerSeeds},
    {"fuzz_price_file", mrth::test::PriceFileSeeds},
    {"fuzz_highlight_files", mrth::test::HighlightFileSeeds},
};

}  // namespace

// Returns 0 when the corpus is written, 1 when writing fails and 2 when the arguments are wrong,
// so a calling script can tell a failed write from a mistyped target.
int main(int argc, char** argv) {
    if (argc == 3) {
        for (const Target& target : Targets) {
            // The name has to match exactly, including case and the "fuzz_" prefix; "font" doesn't
            // select "fuzz_font".
            if (std::strcmp(argv[1], target.name) != 0) continue;
            std::string error;
            // The temporary set from build() lives until this whole condition has been evaluated,
            // so what Seeds() hands over can be used throughout the write. On failure the text in
            // error is what gets printed.
            if (!mrth::test::WriteFuzzSeeds(target.build().Seeds(), argv[2], error)) {
                std::fprintf(stderr, "fuzzseeds: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
    }
    // Reached with a wrong number of arguments and also with an unknown target, since the loop
    // then ends without returning. The list goes to stderr, which leaves stdout empty.
    std::fprintf(stderr, "usage: fuzzseeds TARGET FOLDER\ntargets:");
    for (const Target& target : Targets) std::fprintf(stderr, " %s", target.name);
    std::fprintf(stderr, "\n");
    return 2;
}
