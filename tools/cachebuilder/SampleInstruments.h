#pragma once
// The project's own instrument samples for the music-sample archive (14):
// the archive's Vorbis setup in group 0 (file 0), a plucked tone in group 1
// that sustains in a forward loop, and a pad in group 2 whose ping-pong
// loop is stored as a negative loop end, each file 0 of its group. With
// three groups a sample's id is its group (the sound cache's id rule).
//
// The loading cache holds them, and the sample world takes the same ones;
// both encode them with tools/vorbissample in the archive's one mode.

#include <cstdint>
#include <vector>

#include "vorbissample/VorbisArchive.h"

namespace mrth::test {

constexpr std::int32_t MusicSampleArchive = 14;
constexpr std::int32_t MusicSampleSetupGroup = 0;
constexpr std::int32_t PluckSampleGroup = 1;
constexpr std::int32_t PadSampleGroup = 2;

struct SampleInstrument {
    std::int32_t group = 0;
    const char* name = "";
    double frequency = 0;        // the fundamental, Hz
    std::vector<float> samples;  // at ArchiveRate, -1..1
    SampleLoop loop;             // whole periods of the fundamental
};

[[nodiscard]] const std::vector<SampleInstrument>& SampleInstruments();
// The instrument of the group, or null.
[[nodiscard]] const SampleInstrument* FindSampleInstrument(std::int32_t group);

struct MusicSampleFile {
    std::int32_t group = 0;
    std::vector<std::uint8_t> bytes;
};

// The archive's files: its setup in MusicSampleSetupGroup, then each
// instrument's sample in its group. Stops the program when libvorbisenc
// fails.
[[nodiscard]] std::vector<MusicSampleFile> EncodeMusicSamples(
    const std::vector<SampleInstrument>& instruments);

}  // namespace mrth::test
