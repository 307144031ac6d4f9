#pragma once
// One instrument of the synthesiser: for each of the 128 MIDI notes a
// sample, the pitch at which it plays at its own rate (bit 15: it loops),
// a volume, a pan, a hold group and the envelope record that shapes it.
// Patches live in the music-patch archive under bank × 128 + program.
//
// decode reads every field through a checked cursor: a record that runs
// out, whose envelope map names a record that does not exist or whose
// sample code does not fit 32 bits is refused (null, the status says why).
//
// Decoding and loading run on the logic thread; once in the synthesiser's
// table a patch is read by the player's thread and changed only under the
// synthesiser's patch lock.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Archive;
class RawSound;
class SoundCache;

// Shared by every note of an envelope run. Envelopes are (position, level)
// byte pairs: positions in units of 256 of the voice's envelope position,
// levels signed with 64 as unit gain.
struct PatchEnvelope {
    std::vector<std::uint8_t> attack;
    // r + 1 pairs when present; the first level is 64, the last 0.
    std::vector<std::uint8_t> release;
    std::int32_t decayRate = 0;
    std::int32_t attackSpeed = 0;
    std::int32_t releaseSpeed = 0;
    std::int32_t decaySpeed = 0;
    std::int32_t vibratoDepth = 0;
    std::int32_t vibratoRate = 0;
    std::int32_t vibratoDelay = 0;
};

class MusicPatch {
public:
    static constexpr std::int32_t NoteCount = 128;
    static constexpr std::int32_t LoopFlag = 0x8000;
    static constexpr std::int32_t Archive = 15;
    using NoteFlags = std::array<std::uint8_t, NoteCount>;

    // Null while the file is not ready (status untouched) or when it is
    // refused (status failed with the reason).
    [[nodiscard]] static std::shared_ptr<MusicPatch> load(tarnwick::Archive& archive,
                                                          std::int32_t patch,
                                                          ErrorStatus& status);
    [[nodiscard]] static std::shared_ptr<MusicPatch> decode(std::span<const std::uint8_t> record,
                                                            ErrorStatus& status);

    // Samples of the used notes (every note when flags is null) through the
    // cache; true when all are present. A cache error ends it at once with
    // false; a missing sample is asked for again on the next call.
    [[nodiscard]] bool loadSamples(SoundCache& cache, const NoteFlags* flags,
                                   std::int32_t* budget, ErrorStatus& status);
    // Once every sample is in: the codes are no longer needed.
    void releaseSampleCodes() { m_sampleCodes.clear(); }

    std::int32_t volume() const { return m_volume; }
    const std::shared_ptr<RawSound>& sample(std::int32_t note) const { return m_samples[Index(note)]; }
    // Bits 0-14 the note (1/256 semitone) at which the sample plays at its
    // own rate; bit 15 the loop flag.
    std::int32_t pitch(std::int32_t note) const { return m_pitches[Index(note)]; }
    std::int32_t noteVolume(std::int32_t note) const { return m_noteVolumes[Index(note)]; }
    std::int32_t notePan(std::int32_t note) const { return m_notePans[Index(note)]; }
    std::int32_t holdGroup(std::int32_t note) const { return m_holdGroups[Index(note)]; }
    const std::shared_ptr<PatchEnvelope>& envelope(std::int32_t note) const {
        return m_envelopes[Index(note)];
    }
    // 0 when none or already loaded; empty after releaseSampleCodes.
    std::int32_t sampleCode(std::int32_t note) const {
        return m_sampleCodes.empty() ? 0 : m_sampleCodes[Index(note)];
    }

    // For tests and tools that build a patch in code.
    void setSample(std::int32_t note, std::shared_ptr<RawSound> sound) {
        m_samples[Index(note)] = std::move(sound);
    }

private:
    static std::size_t Index(std::int32_t note) { return static_cast<std::size_t>(note & 127); }
    friend class PatchDecoder;

    std::int32_t m_volume = 256;
    std::array<std::shared_ptr<RawSound>, NoteCount> m_samples;
    std::array<std::uint16_t, NoteCount> m_pitches{};
    std::array<std::int8_t, NoteCount> m_noteVolumes{};
    std::array<std::uint8_t, NoteCount> m_notePans{};
    std::array<std::int8_t, NoteCount> m_holdGroups{};
    std::array<std::shared_ptr<PatchEnvelope>, NoteCount> m_envelopes;
    std::vector<std::int32_t> m_sampleCodes = std::vector<std::int32_t>(NoteCount, 0);
};

}  // namespace mrth::tarnwick
