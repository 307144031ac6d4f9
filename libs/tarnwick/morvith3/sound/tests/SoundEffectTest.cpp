// Sound-effect records through the builder's encoder into the client's
// decoder, the envelopes and tables, and the synthesis measured as a
// listener would: pitch and harmonics by a discrete Fourier scan, the
// gate's stretches, the echo's bound and the filter's resonance.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "cachebuilder/SoundEffectRecord.h"
#include "core/StartupTables.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/SynthesisTables.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick::effecttest {
namespace {

namespace fx = ::mrth::test;

using fx::EnvelopePoint;
using fx::EnvelopeRecord;
using fx::SoundEffectRecord;
using fx::ToneRecord;

// Samples per second of the finished sound. The synthesis tests pass it as the sample count of a
// 1000 ms tone, and the spectrum helpers use it to turn hertz into an angle per sample, so both
// must agree on it.
constexpr std::int32_t Rate = 22050;
// Waveform codes as they stand in an envelope's form field. The records below use 0 for envelopes
// that only carry levels.
constexpr std::uint8_t SquareForm = 1;
constexpr std::uint8_t SineForm = 2;
constexpr std::uint8_t SawtoothForm = 3;
constexpr std::uint8_t NoiseForm = 4;

// Takes the bytes by value because the Buffer only borrows them: the parameter keeps them alive
// until Decode has returned. The result is null when the record is refused, and the reason goes to
// refusal if the caller passed one.
std::shared_ptr<SoundEffect> DecodeBytes(std::vector<std::uint8_t> bytes,
                                         SoundEffectRefusal* refusal = nullptr) {
    Buffer file(bytes.data(), bytes.size(), Buffer::BorrowedBytes{});
    return SoundEffect::Decode(file, refusal);
}

// Round trip without a refusal reason, for records expected to decode. Callers that dereference
// the result in several steps assert that it isn't null first.
std::shared_ptr<SoundEffect> DecodeRecord(const SoundEffectRecord& record,
                                          fx::SmartForm smarts = fx::SmartForm::Shortest) {
    return DecodeBytes(fx::EncodeSoundEffect(record, smarts));
}

// Fills slot 0 and leaves the other slots empty; callers add further tones to the returned record
// when they need them.
SoundEffectRecord OneTone(const ToneRecord& tone) {
    SoundEffectRecord record;
    record.tones[0] = tone;
    return record;
}

// Compares field by field. The count is asserted, not merely expected, because the loop indexes
// the decoded arrays by the record's size. An assertion here leaves only this helper, so the
// caller goes on with its next check.
void ExpectEnvelope(const SoundEnvelope& decoded, const EnvelopeRecord& record) {
    EXPECT_EQ(decoded.form, record.form);
    EXPECT_EQ(decoded.start, record.start);
    EXPECT_EQ(decoded.end, record.end);
    ASSERT_EQ(decoded.segmentCount, static_cast<std::int32_t>(record.points.size()));
    for (std::size_t i = 0; i < record.points.size(); ++i) {
        EXPECT_EQ(decoded.durations[i], record.points[i].duration) << i;
        EXPECT_EQ(decoded.peaks[i], record.points[i].peak) << i;
    }
}

void ExpectPair(const std::unique_ptr<SoundEnvelope>& first,
                const std::unique_ptr<SoundEnvelope>& second,
                const std::optional<fx::EnvelopePairRecord>& record) {
    // Both halves of an optional pair must be there or both absent. Asserting this first keeps the
    // dereferences below from touching a null pointer.
    ASSERT_EQ(first != nullptr, record.has_value());
    ASSERT_EQ(second != nullptr, record.has_value());
    if (!record) return;
    ExpectEnvelope(*first, record->first);
    ExpectEnvelope(*second, record->second);
}

// Every field of a decoded tone against the record it was written from.
void ExpectTone(const SoundTone& tone, const ToneRecord& record) {
    ExpectEnvelope(tone.pitch, record.pitch);
    ExpectEnvelope(tone.volume, record.volume);
    ExpectPair(tone.pitchModRate, tone.pitchModDepth, record.vibrato);
    ExpectPair(tone.volumeModRate, tone.volumeModDepth, record.tremolo);
    ExpectPair(tone.gateOff, tone.gateOn, record.gate);
    // Walks the tone's fixed slots, not the record's list, so it covers both mismatches: slots
    // past a short list must be 0, and entries past the last slot are ignored, as with the sixth
    // harmonic in the decode test.
    for (std::size_t h = 0; h < SoundTone::Harmonics; ++h) {
        const bool present = h < record.harmonics.size();
        EXPECT_EQ(tone.harmonicVolume[h], present ? record.harmonics[h].volume : 0) << h;
        EXPECT_EQ(tone.harmonicSemitones[h], present ? record.harmonics[h].semitones : 0) << h;
        EXPECT_EQ(tone.harmonicDelayMs[h], present ? record.harmonics[h].delayMs : 0) << h;
    }
    EXPECT_EQ(tone.echoDelayMs, record.echoDelayMs);
    EXPECT_EQ(tone.echoVolume, record.echoVolume);
    EXPECT_EQ(tone.durationMs, record.durationMs);
    EXPECT_EQ(tone.offsetMs, record.offsetMs);
    const fx::FilterRecord& filter = record.filter;
    for (std::size_t f = 0; f < 2; ++f) {
        // A wrong pair count stops the check here, before the point arrays are indexed with it.
        ASSERT_EQ(tone.filter.pairs[f], static_cast<std::int32_t>(filter.pairs[f].size()));
        for (std::size_t p = 0; p < filter.pairs[f].size(); ++p) {
            const fx::FilterPairPoints& pair = filter.pairs[f][p];
            // A pair written without its own end point must decode with the end equal to the
            // start. In EverythingTone the pair {20000, 30000} has none, so both its points must
            // read 20000 and 30000.
            const fx::FilterPairRecord end = pair.end.value_or(pair.start);
            EXPECT_EQ(tone.filter.angle[f][0][p], pair.start.angle);
            EXPECT_EQ(tone.filter.magnitude[f][0][p], pair.start.magnitude);
            EXPECT_EQ(tone.filter.angle[f][1][p], end.angle);
            EXPECT_EQ(tone.filter.magnitude[f][1][p], end.magnitude);
        }
    }
    // Without any pair in either filter the decoded unity values must be 0, whatever the record
    // holds, since they only count together with pairs.
    const bool anyPairs = !filter.pairs[0].empty() || !filter.pairs[1].empty();
    EXPECT_EQ(tone.filter.unity[0], anyPairs ? filter.unity[0] : 0);
    EXPECT_EQ(tone.filter.unity[1], anyPairs ? filter.unity[1] : 0);
    bool endPoints = false;
    for (const auto& pairs : filter.pairs) {
        for (const auto& pair : pairs) endPoints = endPoints || pair.end.has_value();
    }
    // The record's filter envelope is expected only if something moves along it: a pair with its
    // own end point, or two different unity values. Unity 500 and 500 with no end points leaves
    // the plain ramp from 0 to 65535, even if the record names another envelope.
    if (anyPairs && (endPoints || filter.unity[0] != filter.unity[1])) {
        ExpectEnvelope(tone.filterEnvelope, {0, 0, 0, filter.envelope});
    } else {
        ExpectEnvelope(tone.filterEnvelope, {0, 0, 0, {{0, 0}, {65535, 65535}}});
    }
}

// A tone with every optional part: vibrato, tremolo, gate, five harmonics,
// echo and both filters with a partial change mask.
ToneRecord EverythingTone() {
    // Values differ from field to field as far as possible, so that two fields read in the wrong
    // order show up as a mismatch.
    ToneRecord tone;
    tone.pitch = {SineForm, 200, 900, {{0, 1000}, {30000, 65535}, {65535, 20000}}};
    tone.volume = EnvelopeRecord::line(0, 0, 0, 65535, 1000);
    tone.vibrato = fx::EnvelopePairRecord{EnvelopeRecord::held(SineForm, 6, 7, 100),
                                            EnvelopeRecord::held(0, 0, 0, 3000)};
    tone.tremolo = fx::EnvelopePairRecord{EnvelopeRecord::held(SawtoothForm, 4, 4, 0),
                                            EnvelopeRecord::held(0, 0, 0, 9000)};
    // A gate envelope's form only marks the pair as present.
    tone.gate = fx::EnvelopePairRecord{EnvelopeRecord::held(SquareForm, 10, 400, 200),
                                         EnvelopeRecord::held(0, 0, 0, 100)};
    // Semitones of both signs and volumes on both sides of 64 make the shortest encoding mix
    // one-byte and two-byte smarts within one list.
    tone.harmonics = {{100, 0, 0}, {50, 70, 10}, {30, -40, 200}, {20, 120, 0}, {10, -120, 5}};
    tone.echoDelayMs = 40;
    tone.echoVolume = 30;
    tone.durationMs = 300;
    tone.offsetMs = 25;
    tone.filter.pairs[0] = {{{4000, 9000}, fx::FilterPairRecord{8000, 12000}},
                            {{20000, 30000}, std::nullopt}};
    // Only the middle pair of three has an end point, so a change mask applied to the wrong pair
    // would give a different end value.
    tone.filter.pairs[1] = {{{39000, 13000}, std::nullopt},
                            {{30000, 20000}, fx::FilterPairRecord{31000, 21000}},
                            {{10000, 5000}, std::nullopt}};
    tone.filter.unity = {100, 2000};
    tone.filter.envelope = {{0, 0}, {40000, 65535}};
    return tone;
}

TEST(SoundEffectDecode, ReadsWhatTheEncoderWrote) {
    struct Case {
        const char* name;
        ToneRecord tone;
        fx::SmartForm smarts = fx::SmartForm::Shortest;
    };
    // Each case goes through the same loop at the end of the test, so a new layout only needs a
    // tone and, if wanted, the wide encoding.
    std::vector<Case> cases;
    cases.push_back({"everything", EverythingTone()});
    cases.push_back({"everything, wide smarts", EverythingTone(), fx::SmartForm::Wide});
    // Smarts at the ends of their short and long forms: the echo fields
    // are unsigned, the harmonic's semitones signed.
    for (const auto& [unsignedValue, signedValue] :
         {std::pair{127, 63}, std::pair{128, 64}, std::pair{0, -16384}, std::pair{32767, 16383},
          std::pair{1, -64}, std::pair{200, -65}}) {
        // Values that fit the short form are also written in the long one, since the decoder must
        // accept both. For 127 and 63 that gives one-byte and two-byte fields with equal meaning.
        for (const fx::SmartForm smarts : {fx::SmartForm::Shortest, fx::SmartForm::Wide}) {
            ToneRecord tone;
            tone.echoDelayMs = unsignedValue;
            // The volume mirrors the delay, so each case tests both ends of the unsigned range: a
            // delay of 0 comes with 32767, a delay of 127 with 32640.
            tone.echoVolume = 32767 - unsignedValue;
            // The harmonic's volume is kept above 0 while its delay may be 0: the fourth field
            // pair gives {1, -16384, 0} for the value 0.
            tone.harmonics = {{unsignedValue == 0 ? 1 : unsignedValue, signedValue, unsignedValue}};
            cases.push_back({"smarts", tone, smarts});
        }
    }
    {
        // The sixth harmonic is read and dropped; what follows is intact.
        ToneRecord tone;
        tone.harmonics = {{100, 0, 0}, {90, 1, 1}, {80, 2, 2}, {70, 3, 3}, {60, 4, 4},
                          {5000, -3000, 4000}};
        tone.echoDelayMs = 77;
        tone.durationMs = 321;
        cases.push_back({"six harmonics", tone});
    }
    {
        // Equal unity values and no own end points: no filter envelope.
        ToneRecord tone;
        tone.filter.pairs[1] = {{{39183, 13107}, std::nullopt}};
        tone.filter.unity = {500, 500};
        cases.push_back({"filter without envelope", tone});
    }
    {
        ToneRecord tone;
        tone.filter.pairs[0] = {{{1000, 2000}, std::nullopt}};
        // The pair has no end point, so the difference between 0 and 6553 alone calls for the
        // envelope. Its single point at 65535 can't be mistaken for the two-point ramp expected
        // otherwise.
        tone.filter.unity = {0, 6553};
        tone.filter.envelope = {{0, 65535}};
        cases.push_back({"unity change brings the envelope", tone});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same tone fills slots 0 and 3 with empty slots between. If the first were read a
        // byte too short or too long, the empty slots, the second tone or the loop points would
        // come out wrong.
        SoundEffectRecord record = OneTone(c.tone);
        record.tones[3] = c.tone;
        record.loopStartMs = 12;
        // The top of the 16-bit range, which would come back as -1 if the field were read as
        // signed.
        record.loopEndMs = 65535;
        const std::shared_ptr<SoundEffect> effect = DecodeRecord(record, c.smarts);
        ASSERT_NE(effect, nullptr);
        for (std::size_t slot = 0; slot < record.tones.size(); ++slot) {
            SCOPED_TRACE(slot);
            // Asserted so that a missing tone ends the test instead of being dereferenced on the
            // next line.
            ASSERT_EQ(effect->tones[slot] != nullptr, record.tones[slot].has_value());
            if (record.tones[slot]) ExpectTone(*effect->tones[slot], *record.tones[slot]);
        }
        EXPECT_EQ(effect->loopStartMs, 12);
        EXPECT_EQ(effect->loopEndMs, 65535);
    }
}

TEST(SoundEffectDecode, TenEmptySlotsMixToNothing) {
    // Ten zero bytes mark ten empty slots; the last four are the loop points, high byte first:
    // 0x0102 is 258 and 0x0304 is 772.
    const std::shared_ptr<SoundEffect> effect =
        DecodeBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04});
    ASSERT_NE(effect, nullptr);
    for (const auto& tone : effect->tones) EXPECT_EQ(tone, nullptr);
    EXPECT_EQ(effect->loopStartMs, 0x0102);
    EXPECT_EQ(effect->loopEndMs, 0x0304);
    // A loop gives the sound no length of its own: it ends at 772 ms here, yet without tones there
    // are no samples.
    EXPECT_TRUE(effect->Mix().empty());
    // Only the loop limits the trim: 258 ms is 12 ticks.
    EXPECT_EQ(effect->TrimStart(), 12);
    // A tick is 20 ms, so 12 ticks take 240 ms from both loop points and leave 18 and 532.
    EXPECT_EQ(effect->loopStartMs, 258 - 240);
    EXPECT_EQ(effect->loopEndMs, 772 - 240);
}

TEST(SoundEffectDecode, RefusesCutLongAndOverfullRecords) {
    SoundEffectRecord full = OneTone(EverythingTone());
    // The last slot is filled too, so the cuts below also fall inside a tone that is followed
    // directly by the loop points.
    full.tones[9] = EverythingTone();
    const std::vector<std::uint8_t> bytes = fx::EncodeSoundEffect(full);
    // The whole record has to decode first; otherwise the refusals of its prefixes would prove
    // nothing.
    ASSERT_NE(DecodeBytes(bytes), nullptr);
    // Tries each proper prefix, from no bytes at all to a record lacking only its last byte. None
    // may pass as complete, and each must be refused as Truncated, not for some other reason that
    // the cut happens to cause.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        SoundEffectRefusal refusal = SoundEffectRefusal::None;
        EXPECT_EQ(DecodeBytes({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)},
                              &refusal),
                  nullptr);
        EXPECT_EQ(refusal, SoundEffectRefusal::Truncated);
    }

    struct Case {
        const char* name;
        ToneRecord tone;
        SoundEffectRefusal refusal;
    };
    std::vector<Case> cases;
    ToneRecord longest;
    // The limit is inclusive: 10000 ms decodes and 10001 ms is refused.
    longest.durationMs = 10000;
    cases.push_back({"10 s", longest, SoundEffectRefusal::None});
    ToneRecord tooLong;
    tooLong.durationMs = 10001;
    cases.push_back({"10,001 ms", tooLong, SoundEffectRefusal::ToneTooLong});
    // Both filters get the same check, as each has its own count: four pairs are accepted and a
    // fifth is refused.
    for (const std::size_t f : {0U, 1U}) {
        ToneRecord four;
        four.filter.pairs[f].assign(4, fx::FilterPairPoints{{1000, 1000}, std::nullopt});
        cases.push_back({"4 pairs", four, SoundEffectRefusal::None});
        ToneRecord five;
        five.filter.pairs[f].assign(5, fx::FilterPairPoints{{1000, 1000}, std::nullopt});
        cases.push_back({"5 pairs", five, SoundEffectRefusal::TooManyPairs});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no case expects, so Decode has to write the result itself,
        // including None on success.
        SoundEffectRefusal refusal = SoundEffectRefusal::Truncated;
        const auto effect = DecodeBytes(fx::EncodeSoundEffect(OneTone(c.tone)), &refusal);
        EXPECT_EQ(effect != nullptr, c.refusal == SoundEffectRefusal::None);
        EXPECT_EQ(refusal, c.refusal);
    }
}

TEST(SoundEnvelope, StepsBetweenPointsAndHoldsTheLast) {
    SoundEnvelope envelope;
    envelope.segmentCount = 3;
    // These are positions on a scale of 65536 for the whole tone, not lengths of single segments:
    // 32768 is the middle and 49152 is three quarters.
    envelope.durations = {0, 32768, 49152};
    envelope.peaks = {0, 65535, 1000};
    constexpr std::int32_t n = 100;
    envelope.Reset();
    std::vector<std::int32_t> levels;
    // Runs for twice the tone's length, so that the second half shows the last level being held
    // past the end.
    for (std::int32_t i = 0; i < 2 * n; ++i) levels.push_back(envelope.Step(n));
    // Point 1 at trunc(32768 / 65536 × 100) = 50, point 2 at 75.
    EXPECT_EQ(levels[0], 0);
    // Halfway up the first ramp: 65535 × 25 / 50 is 32767 after the division drops the remainder.
    EXPECT_EQ(levels[25], 65535 * 25 / 50);
    EXPECT_EQ(levels[50], 65535);
    // The neighbours of each point are checked too, so the ramp must arrive exactly at sample 50
    // and not one sample early.
    EXPECT_LT(levels[49], 65535);
    EXPECT_EQ(levels[75], 1000);
    EXPECT_GT(levels[74], 1000);
    for (std::int32_t i = 75; i < 2 * n; ++i) EXPECT_EQ(levels[static_cast<std::size_t>(i)], 1000) << i;
    for (std::int32_t i = 1; i < 50; ++i)
        EXPECT_GE(levels[static_cast<std::size_t>(i)], levels[static_cast<std::size_t>(i - 1)]) << i;

    // Thresholds truncate: 1/3 of 10 samples is 3.33, so point 1 at 3.
    SoundEnvelope third;
    // No segment count is set here, so these two points rely on the count a new envelope starts
    // with.
    third.durations = {0, 21845};
    third.peaks = {0, 30000};
    third.Reset();
    std::vector<std::int32_t> short_;
    for (std::int32_t i = 0; i < 5; ++i) short_.push_back(third.Step(10));
    // With the point at sample 3, the rise to 30000 takes three steps of 10000 and then holds.
    EXPECT_EQ(short_, (std::vector<std::int32_t>{0, 10000, 20000, 30000, 30000}));

    // A record of no points holds level 0.
    std::vector<std::uint8_t> bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0};
    Buffer file(bytes.data(), bytes.size(), Buffer::BorrowedBytes{});
    SoundEnvelope empty;
    // The bytes are form 2, start 1 and end 2 in four bytes each, and a point count of 0. Decoding
    // must accept this, and stepping must not look for a first point.
    ASSERT_TRUE(empty.Decode(file));
    empty.Reset();
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(empty.Step(4), 0);
}

// Filling runs of levels gives what stepping one at a time gives, for
// points in and out of order, in pieces of any size.
TEST(SoundEnvelope, FillingEqualsStepping) {
    // A fixed seed makes all 200 rounds the same on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    for (std::int32_t round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        SoundEnvelope stepped;
        const std::int32_t points = 1 + static_cast<std::int32_t>(random() % 6);
        stepped.segmentCount = points;
        // Clears whatever points a new envelope holds, so that the arrays match the random count
        // set above.
        stepped.durations.clear();
        stepped.peaks.clear();
        for (std::int32_t p = 0; p < points; ++p) {
            stepped.durations.push_back(static_cast<std::int32_t>(random() % 65536));
            stepped.peaks.push_back(static_cast<std::int32_t>(random() % 65536));
        }
        // Even rounds have their points in order; odd rounds keep them as drawn, so a point may
        // lie before the one it follows.
        if (round % 2 == 0) std::sort(stepped.durations.begin(), stepped.durations.end());
        // Copied before either is reset, so both start with the same points and the same state.
        SoundEnvelope filled = stepped;
        const auto n = static_cast<std::int32_t>(1 + random() % 3000);
        stepped.Reset();
        filled.Reset();
        std::vector<std::int32_t> expected;
        // Goes 50 levels past the end of the tone, which brings the held last level into the
        // comparison.
        for (std::int32_t i = 0; i < n + 50; ++i) expected.push_back(stepped.Step(n));
        std::vector<std::int32_t> got(expected.size());
        std::int32_t done = 0;
        while (done < n + 50) {
            // Pieces of 1 to 700 levels, cut to what is left. Ramps are thus split at arbitrary
            // places, and Fill must carry its position from one call to the next.
            const std::int32_t piece = std::min(static_cast<std::int32_t>(1 + random() % 700), n + 50 - done);
            filled.Fill(got.data() + done, piece, n);
            done += piece;
        }
        ASSERT_EQ(got, expected);
        // Equal levels so far don't prove equal state, so one more step is taken from each: this
        // also shows that Fill and Step can be mixed on one envelope.
        EXPECT_EQ(filled.Step(n), stepped.Step(n));
    }
}

TEST(SynthesisTables, NoiseIsTheGeneratorsBitOneAndSineTheCoreTable) {
    const SynthesisTables& tables = SynthesisTables::Get();
    // The 48-bit generator: state × 0x5DEECE66D + 11, output bits 47..16,
    // its bit 1 per entry, from the multiplier as the first state.
    std::uint64_t state = 0x5DEECE66DULL;
    std::int32_t set = 0;
    for (std::size_t i = 0; i < tables.noise.size(); ++i) {
        // The product may wrap at 64 bits without harm: unsigned arithmetic keeps the low bits
        // exact, and only the low 48 are kept.
        state = (state * 0x5DEECE66DULL + 11) & ((std::uint64_t{1} << 48) - 1);
        const auto output = static_cast<std::uint32_t>(state >> 16);
        const bool bit = (output >> 1 & 1) != 0;
        ASSERT_EQ(tables.noise[i], bit ? 1 : -1) << i;
        // The packed table holds 32 entries to a word, lowest bit first: entry 33 is bit 1 of word
        // 1.
        ASSERT_EQ((NoiseBits[i / 32] >> (i % 32) & 1) != 0, bit) << i;
        set += bit ? 1 : 0;
    }
    // The count of set bits and the literal words below are fixed values, independent of the
    // generator in this test, so an error made alike in the test and the table would still be
    // noticed.
    EXPECT_EQ(set, 16504);
    const std::uint32_t first[] = {0xE4965DFC, 0x5E4C26B3, 0x87DF5306, 0x09AEAFED,
                                   0x83B9F978, 0xA6BBE17B, 0x55410507, 0x42B45E08};
    for (std::size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(NoiseBits[i], first[i]);
    EXPECT_EQ(NoiseBits.back(), 0xD6D64036u);

    // One turn is 32768 entries, so the peak lies at 8192 and the trough at 24576. The entries
    // beside zero are 3 and -3: the exact value is about 3.14, and rounding downwards would have
    // given -4 on the negative side.
    EXPECT_EQ(tables.sine[0], 0);
    EXPECT_EQ(tables.sine[1], 3);
    EXPECT_EQ(tables.sine[8192], 16383);
    EXPECT_EQ(tables.sine[16384], 0);
    EXPECT_EQ(tables.sine[24576], -16383);
    EXPECT_EQ(tables.sine[32767], -3);
}

// The samples under a Hann window, as the spectrum scans read them.
std::vector<double> Windowed(const std::vector<std::int32_t>& samples) {
    // The weight is 0 at the first sample and 1 in the middle. Fading the ends keeps a tone that
    // doesn't fit a whole number of cycles from leaking into distant frequencies, where the
    // harmonic tests expect almost nothing.
    std::vector<double> out(samples.size());
    const double count = static_cast<double>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[i] = samples[i] *
                 (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / count));
    }
    return out;
}

// The magnitude of the windowed samples' spectrum at hz (one DFT term).
double Magnitude(const std::vector<double>& windowed, double hz) {
    const double step = 2.0 * std::numbers::pi * hz / Rate;
    const double c = std::cos(step);
    const double s = std::sin(step);
    // A unit vector turned by a fixed angle for each sample, which replaces a sine and cosine call
    // per sample with four multiplications.
    double re = 1;
    double im = 0;
    double sumRe = 0;
    double sumIm = 0;
    for (const double sample : windowed) {
        sumRe += sample * re;
        sumIm -= sample * im;
        // The new real part waits in next because the imaginary part still needs the old one.
        const double next = re * c - im * s;
        im = re * s + im * c;
        re = next;
    }
    // Dividing by the length makes results from tones of different length comparable. The samples
    // must not be empty, as 0 / 0 is not a number.
    return std::hypot(sumRe, sumIm) / static_cast<double>(windowed.size());
}

// Windows the samples on each call, which suits single readings; PeakFrequency windows once and
// uses the other overload for its many steps.
double Magnitude(const std::vector<std::int32_t>& samples, double hz) {
    return Magnitude(Windowed(samples), hz);
}

// The frequency of the strongest term between low and high.
double PeakFrequency(const std::vector<std::int32_t>& samples, double low, double high,
                     double step) {
    const std::vector<double> windowed = Windowed(samples);
    double best = low;
    // Below any magnitude, so the first frequency is taken even for silence. The strict comparison
    // below keeps the lower frequency on a tie.
    double bestMagnitude = -1;
    for (double hz = low; hz <= high; hz += step) {
        const double magnitude = Magnitude(windowed, hz);
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            best = hz;
        }
    }
    return best;
}

// A steady sine at full volume that other tests vary. Pitch 441 gives a phase step of 441 × 32768
// / 22050 = 655.36, cut to 655, so the tone sounds at about 440.76 Hz. Start and end are equal, so
// the pitch envelope's level has no effect.
ToneRecord WorkedTone() {
    ToneRecord tone;
    tone.pitch = EnvelopeRecord::held(SineForm, 441, 441, 0);
    tone.volume = EnvelopeRecord::held(0, 0, 0, 65535);
    tone.harmonics = {{100, 0, 0}};
    tone.durationMs = 1000;
    return tone;
}

// A tone's samples as the mix takes them: clamped to 16 bits.
std::vector<std::int32_t> Synthesized(SoundTone& tone, std::int32_t n, std::int32_t durationMs) {
    // The span owns nothing, so the samples are copied out while scratch is still alive. The
    // caller chooses n to fit the duration: 22050 samples for 1000 ms give the real rate, and a
    // smaller n gives a coarser one.
    SynthesisScratch scratch(n);
    const std::span<const std::int32_t> samples = tone.Synthesize(n, durationMs, scratch);
    std::vector<std::int32_t> clamped(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        clamped[i] = std::clamp(samples[i], -32768, 32767);
    }
    return clamped;
}

TEST(SoundToneSynthesis, TheWorkedSineTone) {
    const std::shared_ptr<SoundEffect> effect = DecodeRecord(OneTone(WorkedTone()));
    ASSERT_NE(effect, nullptr);
    SoundTone& tone = *effect->tones[0];
    const std::vector<std::int32_t> samples = Synthesized(tone, Rate, 1000);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(Rate));
    // Amplitude (65535 × 16384) >> 15 = 32767 over the sine table, whose
    // largest entry is 16383; the phase steps 655 units a sample.
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767 * 16383 >> 14);
    const SynthesisTables& tables = SynthesisTables::Get();
    for (std::size_t i = 0; i < 100; ++i) {
        // The phase wraps at 32768: sample 51 is at 33405, which becomes 637. The shift rounds
        // down, so the positive peak is 32765 and the negative one -32766.
        EXPECT_EQ(samples[i], 32767 * tables.sine[i * 655 & 0x7FFF] >> 14) << i;
    }
    // Scans in steps of 0.01 Hz and accepts two steps of error, close enough to tell the truncated
    // step of 655 from the nominal 441 Hz.
    EXPECT_NEAR(PeakFrequency(samples, 439.0, 443.0, 0.01), 655.0 * Rate / 32768, 0.02);
    EXPECT_NEAR(655.0 * Rate / 32768, 440.8, 0.05);

    const std::vector<std::int8_t> mixed = effect->Mix();
    ASSERT_EQ(mixed.size(), static_cast<std::size_t>(Rate));
    // The peak of 32765 shifts down by 8 bits to 127.
    EXPECT_EQ(*std::max_element(mixed.begin(), mixed.end()), 127);
    // The 16-bit trough (-32766) shifts down to -128.
    EXPECT_EQ(*std::min_element(mixed.begin(), mixed.end()), -128);
    // The tone has now been rendered more than once from the same object, and the result must be
    // the same: a render may not leave state behind that changes the next.
    const std::shared_ptr<RawSound> sound = effect->ToRawSound();
    EXPECT_EQ(sound->sampleRate, Rate);
    EXPECT_EQ(sound->samples, mixed);
}

TEST(SoundToneSynthesis, ASquareToneHasOddHarmonicsOnly) {
    ToneRecord tone = WorkedTone();
    tone.pitch.form = SquareForm;
    // Half of this remains after the harmonic's scale, 10000, which is far from the 16-bit clamp
    // that would distort the spectrum.
    tone.volume = EnvelopeRecord::held(0, 0, 0, 20000);
    const std::shared_ptr<SoundEffect> effect = DecodeRecord(OneTone(tone));
    ASSERT_NE(effect, nullptr);
    const std::vector<std::int32_t> samples = Synthesized(*effect->tones[0], Rate, 1000);
    // The frequency really played, from the truncated phase step; measuring at 441 Hz would miss
    // the peak more with each higher harmonic.
    const double f = 655.0 * Rate / 32768;
    const double fundamental = Magnitude(samples, f);
    // An ideal square: the n-th odd harmonic at 1/n of the fundamental.
    EXPECT_NEAR(Magnitude(samples, 3 * f) / fundamental, 1.0 / 3, 0.03);
    EXPECT_NEAR(Magnitude(samples, 5 * f) / fundamental, 1.0 / 5, 0.03);
    EXPECT_LT(Magnitude(samples, 2 * f) / fundamental, 0.01);
    EXPECT_LT(Magnitude(samples, 4 * f) / fundamental, 0.01);
}

TEST(SoundToneSynthesis, AGateAlternatesStartingSilent) {
    ToneRecord tone = WorkedTone();
    tone.volume = EnvelopeRecord::held(0, 0, 0, 8000);
    // Limits 0 + (64 × 2560) >> 8 = 640 while silent and 0 + (128 × 2560)
    // >> 8 = 1280 while sounding; the counter grows 256 a sample.
    tone.gate = fx::EnvelopePairRecord{EnvelopeRecord::held(SquareForm, 0, 2560, 64),
                                         EnvelopeRecord::held(0, 0, 0, 128)};
    const std::shared_ptr<SoundEffect> effect = DecodeRecord(OneTone(tone));
    ASSERT_NE(effect, nullptr);
    // 2000 samples for 1000 ms, a coarse rate that suffices because the gate's counter runs per
    // sample.
    const std::vector<std::int32_t> gated = Synthesized(*effect->tones[0], 2000, 1000);
    tone.gate.reset();
    // The same tone without its gate is the reference. The temporary effect lives until the end of
    // this statement, and the helper returns a copy, so nothing refers to it afterwards.
    const std::vector<std::int32_t> open =
        Synthesized(*DecodeRecord(OneTone(tone))->tones[0], 2000, 1000);
    // The counter reaches the silent limit at its 3rd step and the
    // sounding one at its 5th, and the sample of a flip takes the new
    // state: 2 silent samples, then 5 sounding and 3 silent by turns.
    std::size_t i = 0;
    std::int32_t stretch = 0;
    // Samples 0 and 1 are silent, 2 to 6 sound, 7 to 9 are silent, 10 to 14 sound, and so on to
    // the end, where the last stretch may be cut short.
    while (i < gated.size()) {
        const bool silent = stretch % 2 == 0;
        const std::size_t length = silent ? (stretch == 0 ? 2 : 3) : 5;
        for (std::size_t j = i; j < std::min(i + length, gated.size()); ++j) {
            if (silent) {
                ASSERT_EQ(gated[j], 0) << j;
            } else {
                // Equality with the ungated tone at the same index means that the gate only mutes:
                // the phase keeps running through the silence.
                ASSERT_EQ(gated[j], open[j]) << j;
            }
        }
        i += length;
        ++stretch;
    }
}

TEST(SoundToneSynthesis, AFullEchoNeverDecaysAndStaysClamped) {
    // A constant level: a square of 0 Hz stays at its first half.
    ToneRecord tone;
    tone.pitch = EnvelopeRecord::held(SquareForm, 0, 0, 0);
    tone.volume = EnvelopeRecord::held(0, 0, 0, 8000);  // 4000 after the harmonic's scale
    tone.durationMs = 1000;
    tone.echoDelayMs = 100;  // 2205 samples
    tone.echoVolume = 100;
    const std::shared_ptr<SoundEffect> effect = DecodeRecord(OneTone(tone));
    ASSERT_NE(effect, nullptr);
    const std::vector<std::int32_t> samples = Synthesized(*effect->tones[0], Rate, 1000);
    // Each echo adds the whole level again until the 16-bit clamp.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The first 2205 samples have only the tone, 4000; the next 2205 have 8000. The ninth
        // level would be 36000, so from sample 17640 on the clamp holds 32767.
        const std::int64_t echoes = static_cast<std::int64_t>(i / 2205) + 1;
        ASSERT_EQ(samples[i], std::min<std::int64_t>(4000 * echoes, 32767)) << i;
    }
}

TEST(SoundToneSynthesis, AFeedbackPairRingsAtItsAngle) {
    for (const std::int32_t angle : {30000, 39183, 45000}) {
        SCOPED_TRACE(angle);
        // One sample of 2000 (a square of 0 Hz whose volume falls to 0
        // after its first sample) rings the pole pair.
        ToneRecord tone;
        tone.pitch = EnvelopeRecord::held(SquareForm, 0, 0, 0);
        // Both points lie at position 0, so the level is 4000 for the first sample and 0 from then
        // on. Half of 4000 remains after the harmonic's scale.
        tone.volume = {0, 0, 0, {{0, 4000}, {0, 0}}};
        tone.durationMs = 1000;
        // Radius 1 - 10^(-40000 / 13107.2) = 0.9991.
        tone.filter.pairs[1] = {{{static_cast<std::uint16_t>(angle), 40000}, std::nullopt}};
        const std::shared_ptr<SoundEffect> effect = DecodeRecord(OneTone(tone));
        ASSERT_NE(effect, nullptr);
        const std::vector<std::int32_t> samples = Synthesized(*effect->tones[0], Rate, 1000);
        // The first output has no earlier output to feed back, so it is the bare impulse.
        EXPECT_EQ(samples[0], 2000);
        // The angle counts 8192 to the octave above 32.7 Hz: 30000 gives about 414 Hz, 39183 about
        // 900 Hz and 45000 about 1473 Hz.
        const double expected = 32.7 * std::exp2(angle / 8192.0);
        const double found = PeakFrequency(samples, expected * 0.7, expected * 1.3, 0.5);
        // One percent is about 4 Hz for the lowest angle, well above the scan's step of 0.5 Hz.
        EXPECT_NEAR(found, expected, expected * 0.01);
    }
}

TEST(SoundToneSynthesis, HugeVolumesClampWithoutOverflow) {
    // Every product that passes 32 bits at once: 30000 % harmonics at the
    // top of the volume envelope with a full tremolo, a 30000 % echo and a
    // filter of four pairs each with full gain.
    ToneRecord tone = EverythingTone();
    tone.volume = EnvelopeRecord::held(0, 0, 0, 65535);
    tone.tremolo = fx::EnvelopePairRecord{EnvelopeRecord::held(SquareForm, 3, 3000, 65535),
                                            EnvelopeRecord::held(0, 0, 0, 65535)};
    // The start and end lie 4000000000 apart, more than a signed 32-bit difference can hold.
    tone.pitch = {SawtoothForm, -2000000000, 2000000000, {{0, 65535}}};
    tone.vibrato = fx::EnvelopePairRecord{EnvelopeRecord::held(NoiseForm, -2147483647, 2147483647, 65535),
                                            EnvelopeRecord::held(0, 0, 0, 65535)};
    tone.harmonics.assign(5, {30000, 16383, 0});
    tone.echoDelayMs = 1;
    tone.echoVolume = 30000;
    // Without the gate no stretch of the tone is muted, so the extreme values run through the
    // whole length.
    tone.gate.reset();
    tone.filter.pairs[0].assign(4, fx::FilterPairPoints{{65535, 65535}, std::nullopt});
    tone.filter.pairs[1].assign(4, fx::FilterPairPoints{{100, 65535}, std::nullopt});
    tone.filter.unity = {0, 0};
    // The longest duration that Decode accepts, which gives the echo and the feedback the most
    // time to grow.
    tone.durationMs = 10000;
    SoundEffectRecord record = OneTone(tone);
    record.tones[1] = tone;
    // The largest 16-bit offset, so the mix spans 75535 ms: 1665546.75 samples, cut to 1665546.
    record.tones[1]->offsetMs = 65535;
    const std::shared_ptr<SoundEffect> effect = DecodeRecord(record);
    ASSERT_NE(effect, nullptr);
    const std::vector<std::int8_t> mixed = effect->Mix();
    EXPECT_EQ(mixed.size(), static_cast<std::size_t>((65535 + 10000) * 22050LL / 1000));
    std::int32_t loud = 0;
    // The waveform itself isn't pinned. Samples at either end of the 8-bit range show that the
    // extremes reached the output as clamped values.
    for (const std::int8_t sample : mixed) loud += sample == 127 || sample == -128 ? 1 : 0;
    EXPECT_GT(loud, 0);
}

TEST(SoundEffectTrim, RemovesLeadingSilenceInTicks) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> offsets;
        std::int32_t loopStart, loopEnd;
        std::int32_t units;
        std::vector<std::int32_t> offsetsAfter;
        std::int32_t loopStartAfter, loopEndAfter;
    };
    // The smallest offset, or the start of a proper loop if that is earlier, is divided by 20 ms
    // and rounded down. With 45 that is 2 units, so 40 ms go; a loop start of 25 allows only 1. A
    // loop of 0 to 0 is empty and doesn't hold the trim at 0.
    const Case cases[] = {
        {"offsets 45 and 100", {45, 100}, 0, 0, 2, {5, 60}, 0, 0},
        {"an empty loop stays", {45, 100}, 300, 300, 2, {5, 60}, 300, 300},
        {"a reversed loop stays", {45, 100}, 500, 200, 2, {5, 60}, 500, 200},
        {"a loop moves with the tones", {45, 100}, 70, 600, 2, {5, 60}, 30, 560},
        {"an early loop limits it", {45, 100}, 25, 600, 1, {25, 80}, 5, 580},
        {"a tone at 0", {0, 100}, 0, 0, 0, {0, 100}, 0, 0},
        {"below one unit", {19}, 0, 0, 0, {19}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEffect effect;
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            // Uses every other slot, so the trim has to step over the empty ones between tones.
            effect.tones[2 * i] = std::make_unique<SoundTone>();
            effect.tones[2 * i]->offsetMs = c.offsets[i];
        }
        effect.loopStartMs = c.loopStart;
        effect.loopEndMs = c.loopEnd;
        EXPECT_EQ(effect.TrimStart(), c.units);
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(effect.tones[2 * i]->offsetMs, c.offsetsAfter[i]);
        EXPECT_EQ(effect.loopStartMs, c.loopStartAfter);
        EXPECT_EQ(effect.loopEndMs, c.loopEndAfter);
    }
}

TEST(SoundEffectMix, TonesSumAtTheirOffsetsIntoALoopedSound) {
    ToneRecord tone = WorkedTone();
    // Gives each tone a peak of 58 in 8 bits, so two in step reach 116 and the overlap can be
    // checked below the clamp.
    tone.volume = EnvelopeRecord::held(0, 0, 0, 30000);
    tone.durationMs = 100;
    SoundEffectRecord record = OneTone(tone);
    ToneRecord late = tone;
    late.offsetMs = 50;
    record.tones[5] = late;
    record.loopStartMs = 20;
    record.loopEndMs = 150;
    const std::shared_ptr<SoundEffect> effect = DecodeRecord(record);
    ASSERT_NE(effect, nullptr);
    // 100 ms at the full rate is 2205 samples. This one render serves for both tones, which differ
    // only in their offset.
    const std::vector<std::int32_t> single = Synthesized(*effect->tones[0], 2205, 100);
    const std::shared_ptr<RawSound> sound = effect->ToRawSound();
    // 150 ms is 3307.5 samples, cut to 3307. The loop ends at the same time as the late tone, so
    // its end equals the length.
    ASSERT_EQ(sound->samples.size(), 3307U);
    EXPECT_EQ(sound->loopStart, 441);
    EXPECT_EQ(sound->loopEnd, 3307);
    EXPECT_FALSE(sound->pingPong);
    for (std::size_t i = 0; i < sound->samples.size(); ++i) {
        // Each tone is shifted to 8 bits before the sum, and the order matters: two samples of -1
        // give -1 each and -2 together, while shifting their sum would give -1.
        std::int32_t sum = i < 2205 ? single[i] >> 8 : 0;
        // The late tone starts at 50 ms, 1102.5 samples cut to 1102. Its 2205 samples then end
        // exactly at 3307, so the index stays within single.
        if (i >= 1102) sum = std::clamp(sum + (single[i - 1102] >> 8), -128, 127);
        ASSERT_EQ(sound->samples[i], sum) << i;
    }
}

}  // namespace
}  // namespace mrth::tarnwick::effecttest
