#pragma once
// The music-patch archive's record written from its fields: the inverse of
// the client's patch decoder, field for field in the record's order. The
// run lists, value bytes and envelope map are written as given (so tests
// can set any of them); envelopes, pitches, codes, volumes and curves are
// given as the values the decoder yields and turned into the record's
// sums and steps here.

#include <array>
#include <cstdint>
#include <vector>

namespace mrth::test {

constexpr std::int32_t MusicPatchArchive = 15;

// Sample codes: code - 1 = id << 2 | loop << 1 | kind (0 an effect of
// archive 4, 1 a Vorbis sample of archive 14).
constexpr std::int32_t EffectSampleKind = 0;
constexpr std::int32_t VorbisSampleKind = 1;
[[nodiscard]] constexpr std::int32_t PatchSampleCode(std::int32_t id, bool loop,
                                                     std::int32_t kind) {
    return (id << 2 | (loop ? 2 : 0) | kind) + 1;
}

struct PatchEnvelopeRecord {
    // (position, level) as decoded: pair 0's position is 0, the others
    // rise by 1..256 (mod 256).
    std::vector<std::pair<std::uint8_t, std::int8_t>> attack;
    // As decoded, r + 1 pairs: (0, 64) first, level 0 last; empty for none.
    std::vector<std::pair<std::uint8_t, std::int8_t>> release;
    std::uint8_t decayRate = 0;
    std::uint8_t attackSpeed = 0;   // written when there is an attack
    std::uint8_t releaseSpeed = 0;  // written when there is a release
    std::uint8_t decaySpeed = 0;    // written when the decay rate is above 0
    std::uint8_t vibratoRate = 0;
    std::uint8_t vibratoDepth = 0;  // written when the rate is above 0
    std::uint8_t vibratoDelay = 0;  // written when the depth is above 0
};

struct PatchCurvePoint {
    std::int32_t note = 0;  // rising; the first 0..255, then by 1..256
    std::int8_t level = 64;
};

struct MusicPatchRecord {
    // Run lengths 1..255 (without the ending 0) and a value per run plus
    // one for the run after the list.
    std::vector<std::uint8_t> holdRuns;
    std::vector<std::uint8_t> holdValues{0};  // hold group + 1
    std::vector<std::uint8_t> panRuns;
    std::vector<std::uint8_t> panValues{0};  // pan = (value + 16) × 4 mod 256 (0: 64)
    std::vector<std::uint8_t> envelopeRuns;
    // One byte per run from the third (0: the next new record, else see
    // the decoder).
    std::vector<std::uint8_t> envelopeMap;
    std::vector<PatchEnvelopeRecord> envelopes{PatchEnvelopeRecord{}};
    std::vector<PatchCurvePoint> volumeCurve;
    std::vector<PatchCurvePoint> panCurve;
    std::vector<std::uint8_t> sampleRuns;
    // Per note, bits 0-15 before the loop flag is added.
    std::array<std::uint16_t, 128> pitches{};
    // Per sample run that starts within the 128 notes.
    std::vector<std::int32_t> codes{0};
    // Per such run with a code above 0: the note volume as decoded (signed).
    std::vector<std::int8_t> noteVolumes;
    std::int32_t patchVolume = 256;  // 1..256
};

// Stops the program on a record the format cannot hold (a value list or
// map of the wrong length, a release without its end, a pitch step past a
// byte's reach is never one: sums wrap).
[[nodiscard]] std::vector<std::uint8_t> EncodeMusicPatch(const MusicPatchRecord& record);

// Every note at the sample's pitch: code for all notes, the sample's root
// note (MIDI note number) as its pitch, one envelope record.
[[nodiscard]] MusicPatchRecord SingleSamplePatch(std::int32_t code, std::int32_t rootNote,
                                                 std::int8_t noteVolume,
                                                 PatchEnvelopeRecord envelope);

// A record that sets every field: two sample runs with codes around a gap
// (notes 0-19 a looping effect, 50-127 a Vorbis sample), hold, pan and
// envelope runs, two envelope records with every speed and the vibrato,
// both curves. Tests and fuzz seeds share it.
[[nodiscard]] MusicPatchRecord EveryFieldPatchRecord();

}  // namespace mrth::test
