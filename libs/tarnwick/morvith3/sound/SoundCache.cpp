/*
 * Turns effect and sample ids into finished RawSounds, each made once and shared by later
 * requests. A request goes through the id rule in Get to one of two makers, which look first among
 * finished sounds, then among unfinished work, and only then load something new. New work is
 * charged against the byte limit before it starts and is held under its key until a later request
 * finds it complete. Callers have to repeat a request that gave null without a failed status,
 * since the unfinished work moves on only when it is asked for again.
 */
#include "tarnwick/morvith3/sound/SoundCache.h"

#include <limits>

#include "core/ErrorStatus.h"
#include "core/TPSingleton.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

// NotYet leads to a null result with the status untouched, Invalid to a failed status.
enum class Resolved { Yes, NotYet, Invalid };

// The id rule. An archive whose index has not arrived is not ready yet
// rather than wrong: its group count is still 0.
Resolved ResolveId(const Archive& archive, std::int32_t id, std::int32_t& group,
                   std::int32_t& file) {
    if (archive.protocol() == Archive::IndexNotLoaded) return Resolved::NotYet;
    const std::uint64_t groups = archive.groupCount();
    // With a single group every id resolves, even one that names no file; it is left to the load
    // to find that out.
    if (groups == 1) {
        group = 0;
        file = id;
        return Resolved::Yes;
    }
    // The range test comes before the lookup, and the sign test before the unsigned cast, which
    // would turn a negative id into a huge number.
    const ArchiveGroup* const record = id >= 0 && static_cast<std::uint64_t>(id) < groups
                                           ? archive.group(id)
                                           : nullptr;
    if (record == nullptr || record->m_version == -1 || record->m_presentFiles != 1)
        return Resolved::Invalid;
    group = id;
    file = 0;
    return Resolved::Yes;
}

// Subtracts in 64 bits and stops at the lowest 32-bit value, so a large sound cannot wrap an
// overdrawn budget back to a positive one. A budget of 100 after a sound of 22050 samples is
// -21950, which blocks new work for the rest of the update.
void Spend(std::int32_t* budget, std::size_t samples) {
    if (budget == nullptr) return;
    const std::int64_t left = std::int64_t{*budget} - static_cast<std::int64_t>(samples);
    *budget = static_cast<std::int32_t>(std::max<std::int64_t>(left, std::numeric_limits<std::int32_t>::min()));
}

}  // namespace

SoundCache::SoundCache(Archive& effectsArchive, Archive& samplesArchive, TPSingleton* pool)
    : m_effectsArchive(effectsArchive), m_samplesArchive(samplesArchive), m_pool(pool) {}

SoundCache::~SoundCache() = default;

// Group 0x1234 with file 5 gives mixed 0x2341, then 0x2344 after the XOR, and the key 0x12342344.
// A group with bit 15 set makes the high part negative, so bits 32 to 63 of its key are all set.
std::int64_t SoundCache::Key(std::int32_t group, std::int32_t file) {
    const auto g = static_cast<std::uint32_t>(group);
    // g >> 12 keeps the sign (an arithmetic shift).
    const auto mixed = static_cast<std::int32_t>((g & 0xFFFu) << 4 |
                                                 static_cast<std::uint32_t>(group >> 12));
    const auto high = static_cast<std::int32_t>(g << 16);
    return (std::int64_t{mixed} ^ std::int64_t{file}) | std::int64_t{high};
}

std::shared_ptr<RawSound> SoundCache::GetEffect(std::int32_t id, std::int32_t* budget,
                                                ErrorStatus& status) {
    return Get(m_effectsArchive, &SoundCache::GetEffectSound, id, budget, status);
}

std::shared_ptr<RawSound> SoundCache::GetSample(std::int32_t id, std::int32_t* budget,
                                                ErrorStatus& status) {
    return Get(m_samplesArchive, &SoundCache::GetVorbisSound, id, budget, status);
}

std::shared_ptr<RawSound> SoundCache::Get(const Archive& archive, GetSound getSound,
                                          std::int32_t id, std::int32_t* budget,
                                          ErrorStatus& status) {
    std::int32_t group = 0;
    std::int32_t file = 0;
    switch (ResolveId(archive, id, group, file)) {
        case Resolved::Yes:
            return (this->*getSound)(group, file, budget, status);
        case Resolved::Invalid:
            status.Fail("%s", IdError);
            return nullptr;
        // The status is left alone, which tells the caller to ask again.
        case Resolved::NotYet:
            break;
    }
    return nullptr;
}

bool SoundCache::Charge(std::int64_t samples, const char* kind, std::int32_t group,
                        std::int32_t file, ErrorStatus& status) {
    // Compared with the room left rather than by adding first, so a huge claim cannot overflow the
    // sum. With 67,000,000 of the 67,108,864 bytes held, 108,864 samples still fit and 108,865
    // fail.
    if (samples > MaxHeldBytes - m_heldBytes) {
        status.Fail("SoundCache - %s group %d file %d: %lld samples pass the %lld bytes the cache "
                    "may hold (%lld held)",
                    kind, group, file, static_cast<long long>(samples),
                    static_cast<long long>(MaxHeldBytes), static_cast<long long>(m_heldBytes));
        return false;
    }
    m_heldBytes += samples;
    return true;
}

std::shared_ptr<RawSound> SoundCache::Keep(std::int64_t key, std::shared_ptr<RawSound> sound,
                                           std::int32_t* budget) {
    // The size is read from the sound, so it must not be null here.
    Spend(budget, sound->samples.size());
    m_rawSounds.emplace(key, sound);
    return sound;
}

// A finished sound is handed out even when the budget is used up, as it costs nothing more. The
// order of the lookups also keeps the charge single: once an effect is being made or is finished,
// its key is found before Charge is reached.
std::shared_ptr<RawSound> SoundCache::GetEffectSound(std::int32_t group, std::int32_t file,
                                                     std::int32_t* budget, ErrorStatus& status) {
    const std::int64_t key = Key(group, file);
    if (const auto found = m_rawSounds.find(key); found != m_rawSounds.end()) return found->second;
    // Made on a worker: taken whatever the budget, the work is done.
    if (const auto making = m_makingEffects.find(key); making != m_makingEffects.end()) {
        if (making->second.Poll() == EffectSynthesis::State::Working) return nullptr;
        // This copy of the pointer keeps the sound alive when the erase below destroys the
        // synthesis that held it.
        std::shared_ptr<RawSound> sound = making->second.Sound();
        m_makingEffects.erase(making);
        // Lost with the pool: it is made afresh on a later update.
        if (!sound) return nullptr;
        return Keep(key, std::move(sound), budget);
    }
    if (budget != nullptr && *budget <= 0) return nullptr;
    std::shared_ptr<SoundEffect> effect = SoundEffect::Load(m_effectsArchive, group, file);
    if (!effect) return nullptr;
    if (!Charge(effect->MixedSamples(), "effect", group, file, status)) return nullptr;
    // The effect goes once synthesised; the sound stays.
    std::int64_t allowance = EffectSynthesis::TickWorkUnits;
    // The allowance is a fresh full tick for each effect started here, not one shared between
    // calls; the samples budget limits how many are started.
    EffectSynthesis making = EffectSynthesis::Start(
        std::move(effect), nullptr, allowance, m_pool != nullptr ? *m_pool : TPSingleton::Instance());
    if (making.Current() == EffectSynthesis::State::Working) {
        m_makingEffects.emplace(key, std::move(making));
        return nullptr;
    }
    return Keep(key, making.Sound(), budget);
}

std::shared_ptr<RawSound> SoundCache::GetVorbisSound(std::int32_t group, std::int32_t file,
                                                     std::int32_t* budget, ErrorStatus& status) {
    // XOR and not OR: for a group with bit 15 set, sign extension has already set bit 32, and OR
    // would give the sample the same key as the effect.
    const std::int64_t key = Key(group, file) ^ VorbisKeyBit;
    if (const auto found = m_rawSounds.find(key); found != m_rawSounds.end()) return found->second;
    if (budget != nullptr && *budget <= 0) return nullptr;
    auto pending = m_pendingSamples.find(key);
    if (pending == m_pendingSamples.end()) {
        std::unique_ptr<VorbisSample> sample = VorbisSample::Load(m_samplesArchive, group, file);
        if (!sample) return nullptr;
        // The header's count is what the decode allocates: charged first.
        if (!Charge(sample->SampleCount(), "sample", group, file, status)) return nullptr;
        // The entry stays until the decode is complete, so later calls resume the same sample and
        // neither load nor charge it again.
        pending = m_pendingSamples.emplace(key, std::move(sample)).first;
    }
    std::shared_ptr<RawSound> sound = pending->second->ToRawSound(budget);
    if (!sound) return nullptr;
    m_pendingSamples.erase(pending);
    // Stored directly and not through Keep, which would take the whole sound from the budget that
    // ToRawSound was already given.
    m_rawSounds.emplace(key, sound);
    return sound;
}

}  // namespace mrth::tarnwick
