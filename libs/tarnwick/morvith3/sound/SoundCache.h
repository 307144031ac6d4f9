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

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace mrth {
class ErrorStatus;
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

    // Both archives outlive the cache.
    SoundCache(Archive& effectsArchive, Archive& samplesArchive);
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

private:
    using GetSound = std::shared_ptr<RawSound> (SoundCache::*)(std::int32_t, std::int32_t,
                                                               std::int32_t*);

    // The id rule, then getSound for the group and file.
    std::shared_ptr<RawSound> Get(const Archive& archive, GetSound getSound, std::int32_t id,
                                  std::int32_t* budget, ErrorStatus& status);
    std::shared_ptr<RawSound> GetEffectSound(std::int32_t group, std::int32_t file,
                                             std::int32_t* budget);
    std::shared_ptr<RawSound> GetVorbisSound(std::int32_t group, std::int32_t file,
                                             std::int32_t* budget);

    Archive& m_effectsArchive;
    Archive& m_samplesArchive;
    std::unordered_map<std::int64_t, std::shared_ptr<VorbisSample>> m_pendingSamples;
    std::unordered_map<std::int64_t, std::shared_ptr<RawSound>> m_rawSounds;
};

}  // namespace mrth::tarnwick
