// A song played through the synthesiser over its patches and their
// samples: the input's song record, patch records, sound-effect records and
// music-sample files become the music-patch, sound-effect and music-sample
// archives (the samples over the archive encoder's one setup); the song's
// instruments load through a sound cache over updates (its costly effects
// on a worker of its own, waited for between updates), then the song plays
// for up to four seconds of frames, with skips, a pause and a stop.
//
// Layout: byte 0: bit 0 loops the song, bits 1-3 the half seconds to play
// (1 + value), bit 4 skips every other block. Then records to the end:
// kind (1 byte: 0 song, 1 patch, 2 sound effect, 3 music sample), id
// (2 bytes, the patch number or the group), length (3 bytes), the bytes.
// The first song is played; group 0 of the samples is always the setup.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "core/ErrorStatus.h"
#include "core/TPSingleton.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/SoundCache.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "vorbissample/VorbisArchive.h"

namespace {

using namespace mrth::tarnwick;
using mrth::test::ConfigFile;
using mrth::test::InMemoryArchive;

constexpr std::int32_t Rate = 22050;
constexpr std::int32_t BlockFrames = 512;
constexpr std::int32_t HalfSecond = Rate / 2;
// Updates the instruments may take; the music player would go on asking.
constexpr int LoadUpdates = 48;
constexpr std::int32_t UpdateBudget = 22050;
constexpr std::size_t RecordsPerKind = 24;

enum Kind : std::uint8_t { SongKind, PatchKind, EffectKind, SampleKind, Kinds };

struct Records {
    std::span<const std::uint8_t> song;
    std::array<std::vector<ConfigFile>, Kinds> files;
};

Records Split(std::span<const std::uint8_t> in) {
    Records records;
    std::size_t at = 0;
    while (in.size() - at >= 6) {
        const std::uint8_t kind = in[at];
        const std::int32_t id = in[at + 1] << 8 | in[at + 2];
        const std::size_t length =
            std::size_t{in[at + 3]} << 16 | std::size_t{in[at + 4]} << 8 | in[at + 5];
        at += 6;
        const std::span<const std::uint8_t> bytes = in.subspan(at, std::min(length, in.size() - at));
        at += bytes.size();
        if (kind >= Kinds) continue;
        if (kind == SongKind) {
            if (records.song.empty()) records.song = bytes;
            continue;
        }
        std::vector<ConfigFile>& files = records.files[kind];
        // The setup is the encoder's; one file a group.
        if ((kind == SampleKind && id == 0) || files.size() == RecordsPerKind ||
            std::any_of(files.begin(), files.end(), [id](const ConfigFile& f) { return f.group == id; }))
            continue;
        files.push_back({id, 0, {bytes.begin(), bytes.end()}});
    }
    return records;
}

const std::vector<std::uint8_t>& Setup() {
    static const std::vector<std::uint8_t> setup = mrth::test::VorbisArchiveEncoder().Setup();
    return setup;
}

mrth::TPSingleton& Pool() {
    static mrth::TPSingleton pool(1);
    return pool;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    Records records = Split({data + 1, size - 1});
    mrth::ErrorStatus status;
    std::unique_ptr<Song> song = Song::decode(records.song, status);
    if (!song) return 0;
    records.files[SampleKind].push_back({0, 0, Setup()});
    // A placeholder keeps every archive's index non-empty.
    for (std::vector<ConfigFile>& files : records.files) {
        if (files.empty()) files.push_back({0, 0, {0}});
    }
    InMemoryArchive patches(records.files[PatchKind], 15, ArchiveOptions{});
    InMemoryArchive effects(records.files[EffectKind], 4, ArchiveOptions{});
    InMemoryArchive samples(records.files[SampleKind], 14, ArchiveOptions{});
    // Each input starts from a process that has refused nothing.
    VorbisSample::ForgetSharedSetup();
    PCMPlayer::SetFormat(Rate, true);

    MidiSynth synth(Rate);
    {
        SoundCache cache(effects.archive(), samples.archive(), &Pool());
        bool loaded = false;
        for (int update = 0; update < LoadUpdates && !loaded; ++update) {
            mrth::ErrorStatus load;
            loaded = synth.LoadInstruments(*song, patches.archive(), cache, UpdateBudget, load);
            if (load.Failed()) return 0;
            // What a worker makes is there by the next update.
            Pool().Enqueue([] {}).wait();
        }
    }
    synth.ReleaseSampleCodes();
    if (!synth.PlaySong(*song, (options & 1) != 0, status)) return 0;

    const std::int32_t frames = HalfSecond * (1 + (options >> 1 & 7));
    const bool skips = (options & 0x10) != 0;
    std::vector<std::int32_t> block(2 * BlockFrames);
    for (std::int32_t done = 0, index = 0; done < frames; done += BlockFrames, ++index) {
        if (index == 8) synth.SetPaused(true);
        if (index == 10) synth.SetPaused(false);
        if (skips && index % 2 == 1) {
            synth.Skip(BlockFrames);
        } else {
            std::fill(block.begin(), block.end(), 0);
            synth.Fill(block.data(), 0, BlockFrames);
        }
    }
    synth.Stop();
    synth.Fill(block.data(), 0, BlockFrames);
    return 0;
}
