// A frame of area sounds: 500 emitters on a 25 × 20 grid of tiles, 20 of
// them in range of the listener with their looping voices running (each
// frame asks them for a new volume), beside a plain loop computing the same
// box distances and volumes over an array of boxes. Emitters per second
// compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"
#include "tarnwick/morvith3/world/AreaSounds.h"

namespace {

using namespace mrth::tarnwick;
namespace fx = mrth::test;

// With 25 columns this fills 20 rows. The first 20 emitters are not the ones heard: those are the
// ones nearest to the listener's tile.
constexpr std::int32_t Emitters = 500;
constexpr std::int32_t Columns = 25;
constexpr std::int32_t Spacing = 4;  // tiles between emitters
constexpr std::int32_t RangeTiles = 12;
constexpr std::int32_t Volume = 100;
// The listener at the centre of tile (6, 6): 20 emitters are within 12
// tiles of box distance.
constexpr std::int32_t ListenerX = 6 * 128 + 64;
// In world units of 128 to a tile this is 832. The gaps to the columns are 704, 192, 192, 704,
// 1216 and 1728, and the rows repeat them. A pair of gaps is in range when its sum less 64 is at
// most 1536, which holds for 20 pairs. Changing the spacing, the range or the listener changes
// that count and trips the check in BM_UpdateAreaSounds.
constexpr std::int32_t ListenerY = 6 * 128 + 64;

// The loop ends where the 100 ms tone ends, so the voice can keep running for as long as the bench
// needs it.
std::vector<std::uint8_t> Hum() {
    fx::ToneRecord tone;
    tone.pitch = fx::EnvelopeRecord::held(2, 441, 441, 0);
    tone.volume = fx::EnvelopeRecord::held(0, 0, 0, 40000);
    tone.durationMs = 100;
    fx::SoundEffectRecord record;
    record.tones[0] = tone;
    record.loopEndMs = 100;
    return fx::EncodeSoundEffect(record);
}

// Emitter 27 is in column 2 of row 1, which puts it at tile (8, 4).
std::int32_t TileX(std::int32_t i) {
    return (i % Columns) * Spacing;
}
std::int32_t TileY(std::int32_t i) {
    return (i / Columns) * Spacing;
}

void BM_UpdateAreaSounds(benchmark::State& state) {
    PCMPlayer::SetFormat(22050, true);
    fx::InMemoryArchive effects({{1, 0, Hum()}}, 4, {});
    auto mixer = std::make_shared<PcmStreamMixer>();
    Resampler resampler(22050, 22050);
    auto type = std::make_shared<LocType>();
    type->m_ambientSoundId = 1;
    type->m_ambientSoundRange = RangeTiles;
    AreaSoundList list;
    for (std::int32_t i = 0; i < Emitters; ++i)
        list.add(0, TileX(i), TileY(i), type, 0, mixer.get());
    const SoundEffectQueue::Playback playback{&effects.archive(), 0,         0, 0, Volume,
                                              mixer.get(),        &resampler};
    // This first update starts the voices outside the timed loop, so the loop measures emitters
    // that are already running.
    list.update(0, ListenerX, ListenerY, 1, playback);
    std::int64_t running = 0;
    for (const AreaSoundEmitter& e : list.emitters()) running += e.loopStream ? 1 : 0;
    // Keeps the measurement tied to the 20 voices it is described with. After SkipWithError the
    // timed loop does not run, but the cleanup below still does.
    if (running != 20) state.SkipWithError("the listener does not hear 20 emitters");
    for (auto _ : state) {
        list.update(0, ListenerX, ListenerY, 1, playback);
        benchmark::ClobberMemory();
    }
    // Counts all 500 emitters, heard or not, as the plain loop does.
    state.SetItemsProcessed(state.iterations() * Emitters);
    // The voices are released while the mixer they were added to still exists.
    list.clear(mixer.get());
}
BENCHMARK(BM_UpdateAreaSounds);

struct Box {
    std::int32_t x1, y1, x2, y2, range;
};

void BM_PlainBoxDistances(benchmark::State& state) {
    std::vector<Box> boxes;
    for (std::int32_t i = 0; i < Emitters; ++i) {
        // Each box is one tile of 128 units: emitter 27 spans 1024 to 1152 in x and 512 to 640 in
        // y. The range of 12 tiles becomes 1536.
        boxes.push_back({TileX(i) * 128, TileY(i) * 128, (TileX(i) + 1) * 128, (TileY(i) + 1) * 128,
                         RangeTiles * 128});
    }
    std::vector<std::int32_t> volumes(boxes.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            // The gap to the nearer edge, or 0 when the listener is between the two edges.
            const std::int32_t dx = ListenerX > b.x2   ? ListenerX - b.x2
                                    : ListenerX < b.x1 ? b.x1 - ListenerX
                                                       : 0;
            const std::int32_t dy = ListenerY > b.y2   ? ListenerY - b.y2
                                    : ListenerY < b.y1 ? b.y1 - ListenerY
                                                       : 0;
            // Taking off half a tile can make this as low as -64, so the volume clamps it to 0 and
            // never exceeds Volume. For emitter 27 both gaps are 192, the distance is 320 and the
            // volume is (1536 - 320) * 100 / 1536 = 79 in whole numbers.
            const std::int32_t distance = dx + dy - 64;
            volumes[i] =
                distance > b.range ? 0 : (b.range - std::max(distance, 0)) * Volume / b.range;
        }
        benchmark::DoNotOptimize(volumes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Emitters);
}
BENCHMARK(BM_PlainBoxDistances);

}  // namespace

BENCHMARK_MAIN();
