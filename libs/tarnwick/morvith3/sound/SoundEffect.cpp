/*
 * Decodes sound effect records into tones and mixes those tones into one 8-bit sound. Load fetches
 * a file and passes it to Decode, which refuses a damaged record as a whole instead of keeping the
 * tones read so far. Mix sizes its output by the latest tone end, synthesises the tones one after
 * another with shared scratch memory and adds each at its offset. TrimStart changes the offsets
 * and loop points in place, so it has to run before the effect is mixed if the leading silence is
 * to go.
 */
#include "tarnwick/morvith3/sound/SoundEffect.h"

#include <emmintrin.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/SynthesisTables.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

// Larger than any offset in trim units, so it survives the minimum only when there is neither a
// tone nor a loop.
constexpr std::int32_t NoTrim = 9999999;

// A tone clamped to 16 bits, added to the mix as its high 8 bits with the
// sum clamped to 8: sixteen samples a step with SSE2's saturating packs
// and adds.
void AddTone(std::int8_t* target, const std::int32_t* samples, std::size_t count) {
    std::size_t j = 0;
    // Each step packs 32 bits to 16 with saturation, then shifts the high byte down: 40000 becomes
    // 32767, then 127, and added to a mix of 100 it stays at 127. The unaligned loads and stores
    // are needed because a tone may start at any sample.
    for (; j + 16 <= count; j += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(samples + j);
        const __m128i low = _mm_srai_epi16(
            _mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)), 8);
        const __m128i high = _mm_srai_epi16(
            _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)), 8);
        auto* out = reinterpret_cast<__m128i*>(target + j);
        _mm_storeu_si128(out, _mm_adds_epi8(_mm_loadu_si128(out), _mm_packs_epi16(low, high)));
    }
    // The last samples, fewer than sixteen, with the same rounding and clamping as above: a count
    // of 40 takes two wide steps and eight single ones. The shift rounds down, so -1 stays -1 in
    // both loops.
    for (; j < count; ++j) {
        const std::int32_t sample = std::clamp(samples[j], -32768, 32767);
        target[j] = static_cast<std::int8_t>(std::clamp(target[j] + (sample >> 8), -128, 127));
    }
}

// A refused file is retried every tick while it is queued: say so once.
void LogRefusedOnce(std::int32_t archive, std::int32_t group, std::int32_t file,
                    SoundEffectRefusal refusal) {
    static std::mutex mutex;
    static std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> logged;
    {
        // The lock covers only the set and is released before the message is logged. Entries are
        // never removed, so a file is reported once in the program's life.
        const std::lock_guard lock(mutex);
        if (!logged.emplace(archive, group, file).second) return;
    }
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "SoundEffect.Load - archive %d group %d file %d refused: %s",
                               archive, group, file, RefusalText(refusal));
}

}  // namespace

std::shared_ptr<SoundEffect> SoundEffect::Load(Archive& archive, std::int32_t group,
                                               std::int32_t file) {
    std::shared_ptr<Buffer> data;
    if (!(archive.getFile(data, group, file, nullptr, false) == CacheResult::Ready) || !data) {
        return nullptr;
    }
    SoundEffectRefusal refusal = SoundEffectRefusal::None;
    std::shared_ptr<SoundEffect> effect = Decode(*data, &refusal);
    if (!effect) LogRefusedOnce(archive.archiveId(), group, file, refusal);
    return effect;
}

std::shared_ptr<SoundEffect> SoundEffect::Decode(Buffer& file, SoundEffectRefusal* refusal) {
    const auto refuse = [refusal](SoundEffectRefusal why) {
        if (refusal != nullptr) *refusal = why;
        return nullptr;
    };
    // An overrun left by an earlier reader of this buffer would otherwise refuse a good record.
    file.clearOverrun();
    auto effect = std::make_shared<SoundEffect>();
    for (std::unique_ptr<SoundTone>& tone : effect->tones) {
        const int first = file.readUnsignedByte();
        // Tested before the value is used, so a read past the end is not taken for an empty slot.
        if (file.hasOverrun()) return refuse(SoundEffectRefusal::Truncated);
        if (first == 0) continue;
        // The byte begins the tone's pitch envelope.
        file.setPosition(file.position() - 1);
        tone = std::make_unique<SoundTone>();
        const SoundEffectRefusal why = tone->Decode(file);
        if (why != SoundEffectRefusal::None) return refuse(why);
    }
    effect->loopStartMs = file.readUnsignedShort();
    effect->loopEndMs = file.readUnsignedShort();
    if (file.hasOverrun()) return refuse(SoundEffectRefusal::Truncated);
    // Callers may reuse their variable, so success overwrites an older reason.
    if (refusal != nullptr) *refusal = SoundEffectRefusal::None;
    return effect;
}

// A tone may end at 131,070 ms: past 32 bits in samples × 1000.
std::int32_t SoundEffect::MsToSamples(std::int32_t ms) {
    // Rounds down: 1500 ms are 33075 samples, and 1 ms is 22 instead of 22.05.
    return static_cast<std::int32_t>(std::int64_t{ms} * SampleRate / 1000);
}

// Takes the maximum in milliseconds and converts once, which Mix depends on for its bounds.
std::int32_t SoundEffect::MixedSamples() const {
    std::int32_t lengthMs = 0;
    for (const std::unique_ptr<SoundTone>& tone : tones) {
        if (tone) lengthMs = std::max(lengthMs, tone->durationMs + tone->offsetMs);
    }
    return MsToSamples(lengthMs);
}

std::vector<std::int8_t> SoundEffect::Mix() {
    // Starts as silence, because the tones are added to what is there.
    std::vector<std::int8_t> out(static_cast<std::size_t>(MixedSamples()));
    std::int32_t longest = 0;
    for (const std::unique_ptr<SoundTone>& tone : tones) {
        if (tone) longest = std::max(longest, MsToSamples(tone->durationMs));
    }
    SynthesisScratch own;
    SynthesisScratch& scratch = SynthesisScratch::For(longest, own);
    for (const std::unique_ptr<SoundTone>& tone : tones) {
        if (!tone) continue;
        const std::int32_t n = MsToSamples(tone->durationMs);
        const std::span<const std::int32_t> samples =
            tone->Synthesize(n, tone->durationMs, scratch);
        // Rounding down separately cannot pass the end of the mix: an offset and a duration of 10
        // ms each give 220 samples, together 440, while the 20 ms total gives 441.
        AddTone(out.data() + MsToSamples(tone->offsetMs), samples.data(), samples.size());
    }
    return out;
}

std::shared_ptr<RawSound> SoundEffect::ToRawSound() {
    return std::make_shared<RawSound>(SampleRate, Mix(), MsToSamples(loopStartMs),
                                      MsToSamples(loopEndMs), false);
}

// With tone offsets of 50 and 90 ms and a loop from 70 to 200 ms, the units are 2, 4 and 3, so 2
// units or 40 ms go: the offsets become 10 and 50, the loop 30 to 160. A second call then finds
// less than one unit and answers 0.
std::int32_t SoundEffect::TrimStart() {
    std::int32_t units = NoTrim;
    for (const std::unique_ptr<SoundTone>& tone : tones) {
        if (tone) units = std::min(units, tone->offsetMs / TrimUnitMs);
    }
    // An empty loop neither limits the trim nor moves with it.
    const bool looped = loopStartMs < loopEndMs;
    if (looped) units = std::min(units, loopStartMs / TrimUnitMs);
    if (units == NoTrim || units == 0) return 0;
    const std::int32_t trimmedMs = units * TrimUnitMs;
    for (const std::unique_ptr<SoundTone>& tone : tones) {
        if (tone) tone->offsetMs -= trimmedMs;
    }
    if (looped) {
        loopStartMs -= trimmedMs;
        loopEndMs -= trimmedMs;
    }
    return units;
}

}  // namespace mrth::tarnwick
