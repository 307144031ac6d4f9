// Seeds of fuzz_song_playback: each sample song over the sample patches,
// the sample effects and the music samples (the in-game song also looped
// with skips), and a short song on one patch whose sample file claims more
// samples than its packets make.
#include "cachebuilder/MusicPatchRecord.h"
#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SamplePatches.h"
#include "cachebuilder/SampleSongs.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "cachebuilder/SongRecord.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {
namespace {

enum Kind : std::uint8_t { SongKind, PatchKind, EffectKind, SampleKind };

void AppendRecord(std::vector<std::uint8_t>& out, Kind kind, std::int32_t id,
                  const std::vector<std::uint8_t>& bytes) {
    out.push_back(kind);
    out.push_back(static_cast<std::uint8_t>(id >> 8));
    out.push_back(static_cast<std::uint8_t>(id));
    out.push_back(static_cast<std::uint8_t>(bytes.size() >> 16));
    out.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The options byte, the song, then every instrument record of the sample cache.
std::vector<std::uint8_t> WithInstruments(std::uint8_t options, const SongRecord& song,
                                          const std::vector<MusicSampleFile>& samples) {
    std::vector<std::uint8_t> seed{options};
    AppendRecord(seed, SongKind, 0, EncodeSongRecord(song));
    for (const SamplePatch& patch : SamplePatches())
        AppendRecord(seed, PatchKind, patch.patch, EncodeMusicPatch(patch.record));
    for (const SampleSoundEffect& effect : SampleSoundEffects())
        AppendRecord(seed, EffectKind, effect.group, EncodeSoundEffect(effect.record));
    for (const MusicSampleFile& sample : samples) {
        if (sample.group != MusicSampleSetupGroup)
            AppendRecord(seed, SampleKind, sample.group, sample.bytes);
    }
    return seed;
}

}  // namespace

SeedSet SongPlaybackSeeds() {
    SeedSet seeds;
    const std::vector<MusicSampleFile> samples = EncodeMusicSamples(SampleInstruments());
    for (const SampleSong& song : SampleSongs())
        seeds.AddRaw(WithInstruments(7 << 1, song.song, samples));
    if (const SampleSong* inGame = FindSampleSong(MusicTrackArchive, InGameSongGroupId))
        seeds.AddRaw(WithInstruments(1 | 3 << 1 | 0x10, inGame->song, samples));

    // Program 0 over the pad, whose file claims 5,000 samples past its packets.
    const SamplePatch* pad = nullptr;
    for (const SamplePatch& patch : SamplePatches()) {
        if (patch.record.codes.size() == 1 && (patch.record.codes[0] - 1) >> 2 == PadSampleGroup)
            pad = &patch;
    }
    SongTrack track;
    track.events = {SongEvent::programChange(0, 0, 0), SongEvent::noteOn(0, 0, 60, 100),
                    SongEvent::noteOn(0, 0, 67, 80), SongEvent::noteOff(2000, 0, 60),
                    SongEvent::noteOff(100, 0, 67)};
    track.endDelta = 200;
    std::vector<std::uint8_t> seed{2 << 1};
    AppendRecord(seed, SongKind, 0, EncodeSongRecord({480, {track}}));
    if (pad != nullptr) AppendRecord(seed, PatchKind, 0, EncodeMusicPatch(pad->record));
    for (const MusicSampleFile& sample : samples) {
        if (sample.group != PadSampleGroup) continue;
        std::vector<std::uint8_t> longer = sample.bytes;
        // The big-endian count at bytes 4..7.
        const std::uint32_t count = (std::uint32_t{longer[4]} << 24 | std::uint32_t{longer[5]} << 16 |
                                     std::uint32_t{longer[6]} << 8 | longer[7]) +
                                    5000;
        for (int i = 0; i < 4; ++i) longer[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
        AppendRecord(seed, SampleKind, sample.group, longer);
    }
    seeds.AddRaw(std::move(seed));
    return seeds;
}

}  // namespace mrth::test
