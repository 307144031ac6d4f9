// The synthesiser rendering offline at 22050 Hz beside FluidSynth on the
// same MIDI bytes (the file Song::decode makes) with comparable patches: a
// SoundFont written from the same samples (a zone per sample run with its
// key range, root key and loop; no modulators, reverb and chorus off, the
// same polyphony). A dense 16-channel song, and 200 held looping notes.
// Counters: audio seconds per second (the real-time factor) and
// voice-frames per second.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <string>

#include "cachebuilder/MusicPatchRecord.h"
#include "cachebuilder/SongRecord.h"
#include "cachebuilder/SoundFontWriter.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/MusicPatch.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace {

using namespace mrth::tarnwick;
using mrth::test::SongEvent;

// Both synthesisers render at this rate, and the generated tones are sampled at it too.
constexpr std::int32_t Rate = 22050;
constexpr std::int32_t Block = 256;
// Set on the FluidSynth side. It has to stay above HeldNotes, or FluidSynth would drop voices and
// the held-note benches would no longer compare.
constexpr std::int32_t Polyphony = 256;
// Programs 0 to 14 are the melodic ones. Index 15 stands for the drums in the loop that builds the
// patches.
constexpr std::int32_t Programs = 15;
constexpr std::int32_t HeldNotes = 200;

// The data shared by all four benches. It owns the temporary SoundFont file and deletes it on
// destruction. The path stays empty when no file could be created, and then there is nothing to
// remove.
struct Fixture {
    std::map<std::int32_t, std::shared_ptr<MusicPatch>> patches;
    std::unique_ptr<Song> song;
    double songSeconds = 0;
    std::string soundFontPath;

    ~Fixture() {
        if (!soundFontPath.empty()) std::remove(soundFontPath.c_str());
    }
};

// Makes either a sine with a peak of 90 or noise from the top byte of a fixed-seed generator. That
// byte less 128 runs from -128 to 127, and halving it gives -64 to 64, so both kinds fit a signed
// byte.
std::vector<std::int8_t> Tone(double frequency, std::int32_t samples, bool noise) {
    std::vector<std::int8_t> data(static_cast<std::size_t>(samples));
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < data.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const double v = noise ? static_cast<double>(state >> 24) - 128.0
                               : 90.0 * std::sin(2 * std::numbers::pi * frequency *
                                                 static_cast<double>(i) / Rate);
        data[i] = static_cast<std::int8_t>(std::lround(v * (noise ? 0.5 : 1.0)));
    }
    return data;
}

// Builds the fixture on the first call and hands out the same one afterwards. The static is
// destroyed at normal program exit, which removes the file. The benches call this before their
// timed loops, so the building is not measured.
const Fixture& TheFixture() {
    static const std::unique_ptr<Fixture> fixture = [] {
        auto f = std::make_unique<Fixture>();
        PCMPlayer::SetFormat(Rate, true);
        std::vector<mrth::test::SoundFontSample> samples;
        std::vector<mrth::test::SoundFontPreset> presets;
        mrth::test::PatchEnvelopeRecord envelope;
        envelope.release = {{0, 64}, {4, 32}, {8, 0}};
        // The bound is inclusive: 16 passes, the last of which makes the drum patch. Each pass
        // makes one sound and describes it twice, as a MusicPatch and as a SoundFont sample with
        // its preset, so a change to one must be made to the other.
        for (std::int32_t program = 0; program <= Programs; ++program) {
            const bool drums = program == Programs;
            const std::int32_t number = drums ? 128 : program;
            // The drum root 36 is the same key that the song plays on channel 9. Melodic roots run
            // from 57 to 71.
            const std::int32_t root = drums ? 36 : 57 + program;
            // Equal temperament around key 69 at 440 Hz, so program 0 with root 57 sounds at 220
            // Hz.
            const double frequency = 440.0 * std::pow(2.0, (root - 69) / 12.0);
            // A tenth of a second for the drums, which do not loop, and half a second for the
            // melodic tones, which loop over their whole length.
            const std::int32_t length = drums ? 2205 : Rate / 2;
            auto sound = std::make_shared<RawSound>(Rate, Tone(frequency, length, drums), 0,
                                                    drums ? 0 : length);
            mrth::ErrorStatus status;
            auto patch = MusicPatch::decode(
                mrth::test::EncodeMusicPatch(mrth::test::SingleSamplePatch(
                    mrth::test::PatchSampleCode(program, !drums, 0), root, 24, envelope)),
                status);
            // The same sound is set on all 128 keys, so no note of the song or the held set lacks
            // a sample.
            for (std::int32_t note = 0; note < 128; ++note) patch->setSample(note, sound);
            f->patches[number] = patch;

            mrth::test::SoundFontSample sample;
            sample.name = "tone" + std::to_string(program);
            // Widens 8-bit samples to 16 bits at the same relative level: -128 becomes -32768 and
            // 127 becomes 32512, so nothing overflows.
            for (const std::int8_t v : sound->samples) sample.data.push_back(static_cast<std::int16_t>(v * 256));
            sample.loopStart = 0;
            sample.loopEnd = drums ? 0 : static_cast<std::uint32_t>(length);
            samples.push_back(std::move(sample));
            mrth::test::SoundFontZone zone;
            zone.rootKey = static_cast<std::uint8_t>(root);
            // An index into samples, valid because each pass adds exactly one sample in program
            // order.
            zone.sample = static_cast<std::uint16_t>(program);
            zone.loops = !drums;
            // Drums go to bank 128 as program 0, the usual SoundFont place for percussion. The
            // others go to bank 0 under their own number.
            presets.push_back({"patch" + std::to_string(number),
                               static_cast<std::uint16_t>(drums ? 128 : 0),
                               static_cast<std::uint16_t>(drums ? 0 : program), {zone}});
        }
        // Ten seconds, eight notes a second on each of 16 channels.
        mrth::test::SongRecord song{480, {}};
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            mrth::test::SongTrack track;
            if (channel != 9) {
                // Channel 9 is left to the drums, so the channels above it shift down by one:
                // channel 10 takes program 9 and channel 15 takes program 14. Each melodic program
                // is used once.
                const auto program = static_cast<std::uint8_t>(channel < 9 ? channel : channel - 1);
                track.events.push_back(SongEvent::programChange(0, channel, program));
            }
            for (std::uint32_t i = 0; i < 80; ++i) {
                // Melodic notes stay within 48 to 83. On channel 1 the second note is 48 + (7 + 5)
                // % 36 = 60. The steps of 7 and 5 spread the notes over the keys and channels.
                const auto note = static_cast<std::uint8_t>(
                    channel == 9 ? 36 : 48 + (i * 7 + channel * 5) % 36);
                // Each note lasts 100 ticks with a gap of 20 before the next. With the 20 at the
                // end of the track, 80 notes take 9,600 ticks, which is 20 quarter notes of 480,
                // or ten seconds at MIDI's default tempo.
                track.events.push_back(
                    SongEvent::noteOn(i == 0 ? 0 : 20, channel, note, static_cast<std::uint8_t>(70 + i % 40)));
                track.events.push_back(SongEvent::noteOff(100, channel, note));
            }
            track.endDelta = 20;
            song.tracks.push_back(std::move(track));
        }
        f->songSeconds = static_cast<double>(mrth::test::SongLengthMicroseconds(song)) / 1e6;
        mrth::ErrorStatus status;
        f->song = Song::decode(mrth::test::EncodeSongRecord(song), status);

        char path[] = "/tmp/bench_midi_synth_XXXXXX";
        // Creates the file and replaces the X's in the array with the name it chose, which is why
        // path is a writable array and is copied only afterwards. The descriptor is closed at once
        // because the stream opens the file by name.
        const int fd = mkstemp(path);
        if (fd >= 0) {
            close(fd);
            f->soundFontPath = path;
            const std::vector<std::uint8_t> font = mrth::test::WriteSoundFont(samples, presets);
            std::ofstream(f->soundFontPath, std::ios::binary)
                .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
        }
        return f;
    }();
    return *fixture;
}

// Each synth gets the shared patches under the numbers the fixture gave them. Channel 9 is pointed
// at the drum patch, 128, because the song sends no program change for it.
std::unique_ptr<MidiSynth> OurSynth() {
    auto synth = std::make_unique<MidiSynth>(Rate);
    for (const auto& [number, patch] : TheFixture().patches) synth->AddPatch(number, patch);
    synth->SetChannelProgram(9, 128);
    return synth;
}

// kIsRate divides each total by the measured time. Ten seconds of audio rendered in 10 ms
// therefore shows as 1,000 audio seconds per second.
void Counters(benchmark::State& state, double audioSeconds, std::int64_t voiceFrames) {
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["voice_frames_per_s"] =
        benchmark::Counter(static_cast<double>(voiceFrames), benchmark::Counter::kIsRate);
}

void BM_MidiSynthDenseSong(benchmark::State& state) {
    const Fixture& f = TheFixture();
    std::vector<std::int32_t> buffer(2 * Block);
    std::int64_t voiceFrames = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // A fresh synth for each pass, so no voice or controller state carries over. Its
        // construction is part of the measured time.
        auto synth = OurSynth();
        mrth::ErrorStatus status;
        if (!synth->PlaySong(*f.song, false, status)) {
            state.SkipWithError("the song does not parse");
            return;
        }
        while (synth->IsPlaying()) {
            std::fill(buffer.begin(), buffer.end(), 0);
            synth->Fill(buffer.data(), 0, Block);
            // The voices are counted once, after the block, and taken as sounding for all 256
            // frames. The total is thus an estimate at block resolution; the FluidSynth benches
            // count in the same way.
            voiceFrames += static_cast<std::int64_t>(synth->voices().size()) * Block;
            frames += Block;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    Counters(state, static_cast<double>(frames) / Rate, voiceFrames);
}
BENCHMARK(BM_MidiSynthDenseSong)->Unit(benchmark::kMillisecond);

void BM_MidiSynthHeldNotes(benchmark::State& state) {
    auto synth = OurSynth();
    for (std::int32_t i = 0; i < HeldNotes; ++i) {
        // Channel 9 would play the drum patch, which does not loop and would die away, so its
        // notes go to channel 8.
        const std::int32_t channel = i % 16 == 9 ? 8 : i % 16;
        // Packs a note-on with the status in the low byte, the key above it and velocity 90 above
        // that. Each group of 16 notes has its own band of five keys, so no channel gets the same
        // key twice. Note 20 is channel 4, key 30 + 5 + 0 = 35, and the highest key is 94.
        synth->HandleMessageLocked(0x90 | channel | (30 + i / 16 * 5 + i % 5) << 8 | 90 << 16);
    }
    std::vector<std::int32_t> buffer(2 * Block);
    std::int64_t voiceFrames = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // 22050 / 256 is 86 whole blocks, or 22,016 frames, just under a second of audio per
        // iteration. The notes were started before the loop and are never released.
        for (std::int32_t block = 0; block < Rate / Block; ++block) {
            std::fill(buffer.begin(), buffer.end(), 0);
            synth->Fill(buffer.data(), 0, Block);
            voiceFrames += static_cast<std::int64_t>(synth->voices().size()) * Block;
            frames += Block;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // Shows how many voices are left at the end, to be held against the 200 notes started and the
    // FluidSynth figure.
    state.counters["voices"] = static_cast<double>(synth->voices().size());
    Counters(state, static_cast<double>(frames) / Rate, voiceFrames);
}
BENCHMARK(BM_MidiSynthHeldNotes)->Unit(benchmark::kMillisecond);

// FluidSynth over the SoundFont of the same samples, from memory.
struct Reference {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    bool loaded = false;

    Reference() {
        // A null handler silences that log level. Errors keep FluidSynth's default output.
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        // The settings are filled in before the synth is made from them, since values such as the
        // sample rate and the polyphony are taken up at creation.
        settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", Rate);
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        fluid_settings_setint(settings, "synth.polyphony", Polyphony);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        // Makes the MIDI player advance with the samples rendered instead of the system clock.
        // Without it the song would run in real time, however fast the blocks were produced.
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        synth = new_fluid_synth(settings);
        loaded = fluid_synth_sfload(synth, TheFixture().soundFontPath.c_str(), 1) != FLUID_FAILED;
    }
    ~Reference() {
        // The synth uses the settings object, so it has to be deleted first.
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
};

void BM_FluidSynthDenseSong(benchmark::State& state) {
    const Fixture& f = TheFixture();
    Reference reference;
    if (!reference.loaded) {
        state.SkipWithError("FluidSynth refused the SoundFont");
        return;
    }
    std::vector<float> left(Block);
    std::vector<float> right(Block);
    std::int64_t voiceFrames = 0;
    std::int64_t frames = 0;
    const auto midi = f.song->midiFile();
    for (auto _ : state) {
        // Stops voices and resets the channels left from the previous pass, so that each pass
        // starts alike. Channel 9 then has FluidSynth's default percussion role, which the song
        // relies on.
        fluid_synth_system_reset(reference.synth);
        fluid_player_t* player = new_fluid_player(reference.synth);
        fluid_player_add_mem(player, midi.data(), midi.size());
        fluid_player_play(player);
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
            // Writes left and right to separate arrays, each from offset 0 with a step of 1.
            // Rendering these samples is also what moves the player on towards the end of the
            // song.
            fluid_synth_write_float(reference.synth, Block, left.data(), 0, 1, right.data(), 0, 1);
            voiceFrames += static_cast<std::int64_t>(fluid_synth_get_active_voice_count(reference.synth)) * Block;
            frames += Block;
        }
        // The player is tied to the synth, so it is deleted here, while the synth still exists.
        delete_fluid_player(player);
        benchmark::DoNotOptimize(left.data());
    }
    Counters(state, static_cast<double>(frames) / Rate, voiceFrames);
}
BENCHMARK(BM_FluidSynthDenseSong)->Unit(benchmark::kMillisecond);

void BM_FluidSynthHeldNotes(benchmark::State& state) {
    Reference reference;
    if (!reference.loaded) {
        state.SkipWithError("FluidSynth refused the SoundFont");
        return;
    }
    // No song sets the programs here, so they are chosen directly, with the song's mapping around
    // channel 9. The 1 is the id FluidSynth gives to the first SoundFont loaded.
    for (std::int32_t channel = 0; channel < 16; ++channel)
        fluid_synth_program_select(reference.synth, channel, 1, channel == 9 ? 128 : 0,
                                   channel == 9 ? 0 : channel < 9 ? channel : channel - 1);
    for (std::int32_t i = 0; i < HeldNotes; ++i) {
        // The channels, keys and velocity repeat those of BM_MidiSynthHeldNotes. A change to the
        // formula has to be made in both places.
        const std::int32_t channel = i % 16 == 9 ? 8 : i % 16;
        fluid_synth_noteon(reference.synth, channel, 30 + i / 16 * 5 + i % 5, 90);
    }
    std::vector<float> left(Block);
    std::vector<float> right(Block);
    std::int64_t voiceFrames = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (std::int32_t block = 0; block < Rate / Block; ++block) {
            fluid_synth_write_float(reference.synth, Block, left.data(), 0, 1, right.data(), 0, 1);
            voiceFrames += static_cast<std::int64_t>(fluid_synth_get_active_voice_count(reference.synth)) * Block;
            frames += Block;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["voices"] = fluid_synth_get_active_voice_count(reference.synth);
    Counters(state, static_cast<double>(frames) / Rate, voiceFrames);
}
BENCHMARK(BM_FluidSynthHeldNotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
