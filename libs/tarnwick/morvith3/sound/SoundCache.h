#pragma once
// The instrument samples of one loading of a song's patches: synthesised
// sound effects (archive 4) and Vorbis samples (archive 14) turned into
// RawSounds once each and kept under a 64-bit key, the work spread over
// updates by a budget of samples, a partly decoded Vorbis sample kept
// between them. Logic thread only; no lock.
//
// Ids: in an archive of one group an id is a file of group 0; otherwise it
// is a group below the group count that exists and holds exactly one file
// (its file 0), else the status fails with IdError. Null without an error
// means not ready yet: the caller asks again on a later update.
//
// Every sound the cache makes is charged to MaxHeldBytes before anything
// is allocated for it, by the length its record claims: a sample header or
// an effect that would pass it fails the status (the song's load ends
// with the reason) and nothing is made. An effect whose synthesis costs
// more than a tick may spend (EffectSynthesis) is made on a worker of the
// pool and taken on a later update.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "tarnwick/morvith3/sound/EffectSynthesis.h"

namespace mrth {
class ErrorStatus;
class TPSingleton;
}

namespace mrth::tarnwick {

class Archive;
class RawSound;
class VorbisSample;

class SoundCache {
public:
    static constexpr const char* IdError = "Unable to determine if id is groupid or fileid";
    // Vorbis samples' keys differ from effects' in this bit.
    static constexpr std::int64_t VorbisKeyBit = std::int64_t{1} << 32;

    // The samples (one byte each) of every sound made or being made. A
    // song's instruments take a few MB; one sample may claim 4.2 MB.
    static constexpr std::int64_t MaxHeldBytes = std::int64_t{64} << 20;

    // Both archives outlive the cache; costly effects go to the pool (null:
    // the program's).
    SoundCache(Archive& effectsArchive, Archive& samplesArchive, TPSingleton* pool = nullptr);
    ~SoundCache();
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    // budget: null for no limit, else the samples this update may still
    // make (it may go negative: a sound once started is finished); at 0 or
    // below nothing new is made.
    [[nodiscard]] std::shared_ptr<RawSound> GetEffect(std::int32_t id, std::int32_t* budget,
                                                      ErrorStatus& status);
    [[nodiscard]] std::shared_ptr<RawSound> GetSample(std::int32_t id, std::int32_t* budget,
                                                      ErrorStatus& status);

    // (((g & 0xFFF) << 4) | (g >> 12)) XOR f, OR g << 16 sign-extended.
    [[nodiscard]] static std::int64_t Key(std::int32_t group, std::int32_t file);

    [[nodiscard]] std::size_t SoundCount() const { return m_rawSounds.size(); }
    [[nodiscard]] std::size_t PendingCount() const { return m_pendingSamples.size(); }
    // Effects a worker is making.
    [[nodiscard]] std::size_t SynthesisingCount() const { return m_makingEffects.size(); }
    // What is charged to MaxHeldBytes.
    [[nodiscard]] std::int64_t HeldBytes() const { return m_heldBytes; }

private:
    using GetSound = std::shared_ptr<RawSound> (SoundCache::*)(std::int32_t, std::int32_t,
                                                               std::int32_t*, ErrorStatus&);

    // The id rule, then getSound for the group and file.
    std::shared_ptr<RawSound> Get(const Archive& archive, GetSound getSound, std::int32_t id,
                                  std::int32_t* budget, ErrorStatus& status);
    std::shared_ptr<RawSound> GetEffectSound(std::int32_t group, std::int32_t file,
                                             std::int32_t* budget, ErrorStatus& status);
    std::shared_ptr<RawSound> GetVorbisSound(std::int32_t group, std::int32_t file,
                                             std::int32_t* budget, ErrorStatus& status);
    // Takes samples bytes from what MaxHeldBytes leaves, or fails the status.
    bool Charge(std::int64_t samples, const char* kind, std::int32_t group, std::int32_t file,
                ErrorStatus& status);
    // A made sound kept under its key, its samples from the budget.
    std::shared_ptr<RawSound> Keep(std::int64_t key, std::shared_ptr<RawSound> sound,
                                   std::int32_t* budget);

    Archive& m_effectsArchive;
    Archive& m_samplesArchive;
    TPSingleton* m_pool;
    std::unordered_map<std::int64_t, std::shared_ptr<VorbisSample>> m_pendingSamples;
    std::unordered_map<std::int64_t, EffectSynthesis> m_makingEffects;
    std::unordered_map<std::int64_t, std::shared_ptr<RawSound>> m_rawSounds;
    std::int64_t m_heldBytes = 0;
};

}  // namespace mrth::tarnwick
