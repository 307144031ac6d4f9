/*
 * Turns a packed instrument record into a patch of 128 notes and then fetches the samples those
 * notes name. The record is stored by field rather than by note: run lengths and counts come
 * first, and they decide how many bytes each later field takes, so the order of reads is the
 * format itself. Decoding leaves a sample code on each sounding note. loadSamples trades these
 * codes for sounds over as many calls as the cache needs.
 */
#include "tarnwick/morvith3/sound/MusicPatch.h"

#include <algorithm>
#include <limits>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/SoundCache.h"

namespace mrth::tarnwick {
namespace {

constexpr std::size_t PatchNotes = MusicPatch::NoteCount;
// A 32-bit code takes at most five 7-bit groups.
constexpr int MaxPatchCodeBytes = 5;

// Reads the record front to back; every read says whether the bytes were
// there, and after the first refusal every read fails.
class PatchCursor {
public:
    explicit PatchCursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool Byte(std::int32_t& out) {
        if (m_pos >= m_bytes.size()) return false;
        out = m_bytes[m_pos++];
        return true;
    }
    // The next count bytes, stepped over.
    bool Take(std::size_t count, std::span<const std::uint8_t>& out) {
        // Compared by subtraction because m_pos never passes the size, while m_pos + count could
        // wrap for a huge count.
        if (count > m_bytes.size() - m_pos) return false;
        out = m_bytes.subspan(m_pos, count);
        m_pos += count;
        return true;
    }
    // Lengths up to their 0 byte (not included).
    bool RunList(std::span<const std::uint8_t>& out) {
        const std::size_t start = m_pos;
        while (m_pos < m_bytes.size() && m_bytes[m_pos] != 0) ++m_pos;
        // Without a closing 0 the list is refused, and the cursor is left at the end.
        if (m_pos >= m_bytes.size()) return false;
        out = m_bytes.subspan(start, m_pos - start);
        ++m_pos;
        return true;
    }
    // A MIDI variable-length quantity, high group first; refused past 32
    // bits.
    bool Code(std::int32_t& out) {
        // Held in 64 bits because five groups carry 35 bits, so the range test below sees the full
        // value. The bytes 0x81 0x00 give 1 << 7 | 0 = 128.
        std::uint64_t value = 0;
        for (int i = 0; i < MaxPatchCodeBytes; ++i) {
            std::int32_t byte = 0;
            if (!Byte(byte)) return false;
            value = value << 7 | static_cast<std::uint64_t>(byte & 0x7F);
            if ((byte & 0x80) == 0) {
                // Keeps the result within a positive std::int32_t; callers treat 0 as no sample
                // and test for codes above 0.
                if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                    return false;
                out = static_cast<std::int32_t>(value);
                return true;
            }
        }
        return false;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// One run list walked note by note: a run starts when the previous one has
// run out, and after the listed runs one more lasts to the end.
class PatchRunWalk {
public:
    explicit PatchRunWalk(std::span<const std::uint8_t> lengths) : m_lengths(lengths) {}
    // Covers one note; true when a run starts at it.
    bool Cover() {
        // With lengths 3 and 2, notes 0 to 2 are run 0, notes 3 and 4 are run 1 and all later ones
        // run 2. Run() can therefore equal the number of lengths, which is why value lists hold
        // one entry more than their run list.
        const bool starts = m_remaining == 0;
        if (starts) {
            ++m_run;
            m_remaining = m_run < m_lengths.size() ? m_lengths[m_run]
                                                   : std::numeric_limits<std::int32_t>::max();
        }
        --m_remaining;
        return starts;
    }
    std::size_t Run() const { return m_run; }

private:
    std::span<const std::uint8_t> m_lengths;
    // One below zero, so the first Cover wraps it to run 0. Run() is a usable index only after a
    // Cover.
    std::size_t m_run = static_cast<std::size_t>(-1);
    std::int32_t m_remaining = 0;
};

// Counts of stored envelope pairs, read for all records before any envelope data because they size
// the vectors and steer the later reads.
struct PatchEnvelopeSizes {
    std::int32_t attack = 0;
    std::int32_t release = 0;
};

// A curve's points: note numbers and signed levels.
struct PatchCurve {
    std::vector<std::int32_t> notes;
    std::vector<std::int32_t> levels;
};

// Walks the notes from 0 to 127 with the factor the curve gives each:
// below the first point its level, between points the level interpolated
// (C++ division, also for a negative numerator), from the last point on
// its level. Points out of order leave their notes to the next segment.
template <typename Apply>
void WalkPatchCurve(const PatchCurve& curve, std::int32_t scale, Apply apply) {
    const std::size_t count = curve.notes.size();
    if (count == 0) return;
    // Shared by all the loops below, so it only moves forward and no note gets a factor twice,
    // which matters because apply changes the note in place.
    std::int32_t note = 0;
    for (; note < static_cast<std::int32_t>(PatchNotes) && note < curve.notes[0]; ++note)
        apply(note, curve.levels[0] * scale);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::int32_t a = curve.notes[i];
        const std::int32_t b = curve.notes[i + 1];
        const std::int32_t d = b - a;
        if (d <= 0) continue;
        const std::int32_t la = curve.levels[i] * scale;
        const std::int32_t lb = curve.levels[i + 1] * scale;
        // Adding d / 2 rounds to nearest when the numerator is not negative. From level 0 at note
        // 10 to level 10 at note 14, d is 4 and notes 11, 12 and 13 get 12 / 4 = 3, 22 / 4 = 5 and
        // 32 / 4 = 8.
        for (note = std::max(note, a); note < b && note < static_cast<std::int32_t>(PatchNotes); ++note)
            apply(note, (la * d + d / 2 + (note - a) * (lb - la)) / d);
    }
    for (note = std::max(note, curve.notes[count - 1]); note < static_cast<std::int32_t>(PatchNotes);
         ++note)
        apply(note, curve.levels[count - 1] * scale);
}

}  // namespace

// The decode proper, a friend of the patch.
class PatchDecoder {
public:
    static std::shared_ptr<MusicPatch> Decode(std::span<const std::uint8_t> record,
                                              const char*& why);
};

std::shared_ptr<MusicPatch> PatchDecoder::Decode(std::span<const std::uint8_t> record,
                                                 const char*& why) {
    PatchCursor in(record);
    // The default reason for the plain null returns below; refusals of another kind overwrite it
    // first.
    why = "the record ends early";
    std::span<const std::uint8_t> holdRuns, holdValues, panRuns, panValues, envelopeRuns,
        envelopeMap, sampleRuns, pitchLow, pitchHigh;
    if (!in.RunList(holdRuns) || !in.Take(holdRuns.size() + 1, holdValues)) return nullptr;
    if (!in.RunList(panRuns) || !in.Take(panRuns.size() + 1, panValues)) return nullptr;
    if (!in.RunList(envelopeRuns)) return nullptr;
    const std::size_t runsOfE = envelopeRuns.size();
    // There is one envelope run more than listed lengths. The first two have fixed records, so
    // only the remaining runsOfE - 1 need a map byte.
    if (!in.Take(runsOfE >= 2 ? runsOfE - 1 : 0, envelopeMap)) return nullptr;

    // Records in order of first use: runs 0 and 1 use 0 and 1, a map byte
    // of 0 the next free number.
    std::vector<std::size_t> recordOfRun{0};
    if (runsOfE > 0) recordOfRun.push_back(1);
    std::size_t records = recordOfRun.size();
    for (const std::uint8_t b : envelopeMap) {
        const std::size_t previous = recordOfRun.back();
        std::size_t index = 0;
        if (b == 0) {
            index = records++;
        } else {
            // Two neighbouring runs never name the same record, so the code leaves the previous
            // one out of the numbering. After record 1, byte 1 means record 0 and byte 2 means
            // record 2.
            index = b <= previous ? std::size_t{b} - 1 : std::size_t{b};
        }
        recordOfRun.push_back(index);
    }
    // Checked only after the whole map is read, since a later 0 byte can still raise the number of
    // records. Past this point each entry is a valid index into sizes and envelopes.
    for (const std::size_t index : recordOfRun) {
        if (index >= records) {
            why = "the envelope map names a record that does not exist";
            return nullptr;
        }
    }

    std::vector<PatchEnvelopeSizes> sizes(records);
    for (PatchEnvelopeSizes& size : sizes)
        if (!in.Byte(size.attack) || !in.Byte(size.release)) return nullptr;
    std::int32_t volumePoints = 0;
    std::int32_t panPoints = 0;
    if (!in.Byte(volumePoints) || !in.Byte(panPoints)) return nullptr;
    if (!in.RunList(sampleRuns) || !in.Take(PatchNotes, pitchLow) || !in.Take(PatchNotes, pitchHigh))
        return nullptr;

    auto patch = std::make_shared<MusicPatch>();
    std::vector<std::int32_t>& codes = patch->m_sampleCodes;
    {
        PatchRunWalk walk(sampleRuns);
        std::int32_t code = 0;
        for (std::size_t note = 0; note < PatchNotes; ++note) {
            // A code is read only where a run starts; the other notes of the run repeat it.
            if (walk.Cover() && !in.Code(code)) {
                why = "a sample code ends early or passes 32 bits";
                return nullptr;
            }
            codes[note] = code;
        }
    }
    {
        // Walks the same runs again so that each volume meets the run of its code. A run without a
        // sample has no volume byte, and reading one would shift everything after it.
        PatchRunWalk walk(sampleRuns);
        std::int32_t volume = 0;
        for (std::size_t note = 0; note < PatchNotes; ++note) {
            if (walk.Cover()) {
                volume = 0;
                if (codes[note] > 0 && !in.Byte(volume)) return nullptr;
                // Stored one lower than meant: 99 gives 100, and 255 wraps to 0.
                if (codes[note] > 0) volume = (volume + 1) & 0xFF;
            }
            patch->m_noteVolumes[note] = static_cast<std::int8_t>(volume);
        }
    }
    std::int32_t patchVolume = 0;
    if (!in.Byte(patchVolume)) return nullptr;
    // Gives 1 to 256, so a patch is never silenced by its overall volume.
    patch->m_volume = patchVolume + 1;

    std::vector<std::shared_ptr<PatchEnvelope>> envelopes(records);
    for (std::size_t i = 0; i < records; ++i) {
        auto envelope = std::make_shared<PatchEnvelope>();
        const PatchEnvelopeSizes size = sizes[i];
        envelope->attack.assign(static_cast<std::size_t>(size.attack) * 2, 0);
        // For a release count of 3 this makes four pairs, or 8 bytes. Level 64 goes to index 1,
        // the bytes read go to 3 and 5, and index 7 keeps the 0 that ends the release. Positions
        // fill the even indices later.
        envelope->release.assign(size.release > 0 ? static_cast<std::size_t>(size.release) * 2 + 2
                                                  : 0,
                                 0);
        std::int32_t level = 0;
        for (std::int32_t pair = 0; pair < size.attack; ++pair) {
            if (!in.Byte(level)) return nullptr;
            envelope->attack[static_cast<std::size_t>(pair) * 2 + 1] =
                static_cast<std::uint8_t>(level);
        }
        if (size.release > 0) envelope->release[1] = 64;
        for (std::int32_t pair = 1; pair < size.release; ++pair) {
            if (!in.Byte(level)) return nullptr;
            envelope->release[static_cast<std::size_t>(pair) * 2 + 1] =
                static_cast<std::uint8_t>(level);
        }
        envelopes[i] = std::move(envelope);
    }

    PatchCurve volumeCurve;
    PatchCurve panCurve;
    // Levels of both curves come before the note numbers of either, so the two loops over the
    // curves cannot be merged.
    for (PatchCurve* curve : {&volumeCurve, &panCurve}) {
        const std::int32_t points = curve == &volumeCurve ? volumePoints : panPoints;
        std::int32_t level = 0;
        for (std::int32_t i = 0; i < points; ++i) {
            if (!in.Byte(level)) return nullptr;
            // Read as signed, so byte 0xF0 is -16 and a curve can lower as well as raise.
            curve->levels.push_back(static_cast<std::int8_t>(level));
        }
    }

    // Positions: pair 0 at 0, then previous + byte + 1 (mod 256).
    const auto readPositions = [&in](std::vector<std::uint8_t>& pairs, std::int32_t count) {
        std::int32_t position = 0;
        std::int32_t byte = 0;
        for (std::int32_t pair = 1; pair <= count; ++pair) {
            if (!in.Byte(byte)) return false;
            // Bytes 4 and 9 after the start at 0 give positions 5 and 15. The added 1 keeps
            // neighbouring pairs apart even for a 0 byte.
            position = (position + byte + 1) & 0xFF;
            pairs[static_cast<std::size_t>(pair) * 2] = static_cast<std::uint8_t>(position);
        }
        return true;
    };
    for (std::size_t i = 0; i < records; ++i)
        if (!readPositions(envelopes[i]->release, sizes[i].release)) return nullptr;
    // Pair 0 sits at 0 without a byte, so an attack of n pairs stores n - 1 positions, whereas a
    // release has one pair more than its count and stores exactly that count.
    for (std::size_t i = 0; i < records; ++i)
        if (!readPositions(envelopes[i]->attack, std::max(sizes[i].attack - 1, 0))) return nullptr;

    for (PatchCurve* curve : {&volumeCurve, &panCurve}) {
        std::int32_t byte = 0;
        for (std::size_t i = 0; i < curve->levels.size(); ++i) {
            if (!in.Byte(byte)) return nullptr;
            // Only the first note number is absolute: bytes 20, 15 and 3 give notes 20, 36 and 40.
            // Nothing wraps here, and numbers above 127 are left to the bounds in WalkPatchCurve.
            curve->notes.push_back(i == 0 ? byte : curve->notes.back() + byte + 1);
        }
    }

    for (std::size_t i = 0; i < records; ++i)
        if (!in.Byte(envelopes[i]->decayRate)) return nullptr;
    // Optional fields are present only when the value they depend on is not zero; a skipped one
    // keeps its default 0 and takes no byte. Each condition must match the record or all following
    // fields slip.
    for (std::size_t i = 0; i < records; ++i) {
        PatchEnvelope& envelope = *envelopes[i];
        if (sizes[i].attack > 0 && !in.Byte(envelope.attackSpeed)) return nullptr;
        if (sizes[i].release > 0 && !in.Byte(envelope.releaseSpeed)) return nullptr;
        if (envelope.decayRate > 0 && !in.Byte(envelope.decaySpeed)) return nullptr;
    }
    for (std::size_t i = 0; i < records; ++i)
        if (!in.Byte(envelopes[i]->vibratoRate)) return nullptr;
    for (std::size_t i = 0; i < records; ++i)
        if (envelopes[i]->vibratoRate > 0 && !in.Byte(envelopes[i]->vibratoDepth)) return nullptr;
    for (std::size_t i = 0; i < records; ++i)
        if (envelopes[i]->vibratoDepth > 0 && !in.Byte(envelopes[i]->vibratoDelay)) return nullptr;

    // Pitches: two running sums; the loop bit of the code into bit 15.
    std::uint16_t low = 0;
    std::uint8_t high = 0;
    for (std::size_t note = 0; note < PatchNotes; ++note) {
        // The low sum keeps 16 bits, so its carry reaches the high byte. Low bytes 200 and 100
        // with high bytes 60 and 0 give 200 + 15360 = 15560, then 300 + 15360 = 15660.
        low = static_cast<std::uint16_t>(low + pitchLow[note]);
        high = static_cast<std::uint8_t>(high + pitchHigh[note]);
        std::uint32_t pitch = low + (std::uint32_t{high} << 8);
        if (codes[note] > 0 && ((codes[note] - 1) & 2) != 0) pitch += MusicPatch::LoopFlag;
        patch->m_pitches[note] = static_cast<std::uint16_t>(pitch);
    }

    // Hold groups, pans and envelopes run over the notes with a sample.
    PatchRunWalk holds(holdRuns);
    PatchRunWalk pans(panRuns);
    PatchRunWalk envelopeWalk(envelopeRuns);
    for (std::size_t note = 0; note < PatchNotes; ++note) {
        // Notes without a sample do not use up a run: a length of 2 with samples at notes 40, 45
        // and 50 covers 40 and 45. The three walks advance together but change runs independently.
        if (codes[note] == 0) continue;
        holds.Cover();
        pans.Cover();
        envelopeWalk.Cover();
        // Stored one higher than meant, so byte 0 becomes group -1.
        patch->m_holdGroups[note] = static_cast<std::int8_t>(holdValues[holds.Run()] - 1);
        // Cutting to 8 bits makes the byte act as signed: 0 gives the middle 64, 16 gives 128, and
        // 240 (-16) gives 1024, which is cut to 0.
        patch->m_notePans[note] = static_cast<std::uint8_t>((panValues[pans.Run()] + 16) * 4);
        patch->m_envelopes[note] = envelopes[recordOfRun[envelopeWalk.Run()]];
    }

    // The curves change values already in the patch, so they must come after the loops that fill
    // volumes and pans. Factor 64 leaves a volume alone, and 32 turns 100 into 3232 >> 6 = 50.
    WalkPatchCurve(volumeCurve, 1, [&patch](std::int32_t note, std::int32_t factor) {
        auto& volume = patch->m_noteVolumes[static_cast<std::size_t>(note)];
        volume = static_cast<std::int8_t>((volume * factor + 32) >> 6);
    });
    // Pan levels are doubled and added instead of multiplied: level 10 moves 64 to 84, and the
    // clamp stops at 0 and 128.
    WalkPatchCurve(panCurve, 2, [&patch](std::int32_t note, std::int32_t factor) {
        auto& pan = patch->m_notePans[static_cast<std::size_t>(note)];
        pan = static_cast<std::uint8_t>(std::clamp(pan + factor, 0, 128));
    });
    return patch;
}

std::shared_ptr<MusicPatch> MusicPatch::decode(std::span<const std::uint8_t> record,
                                               ErrorStatus& status) {
    const char* why = "";
    std::shared_ptr<MusicPatch> patch = PatchDecoder::Decode(record, why);
    if (!patch) status.Fail("MusicPatch.decode - patch record refused: %s", why);
    return patch;
}

std::shared_ptr<MusicPatch> MusicPatch::load(tarnwick::Archive& archive, std::int32_t patch,
                                             ErrorStatus& status) {
    std::shared_ptr<Buffer> file;
    if (archive.getFileFlat(file, patch, false) != CacheResult::Ready || !file) return nullptr;
    const std::uint64_t start = file->position();
    const std::uint64_t end = file->readableEnd();
    // The subtraction below is unsigned and would wrap to a huge size if the end lay before the
    // start.
    if (end < start) return nullptr;
    return decode({file->data() + start, static_cast<std::size_t>(end - start)}, status);
}

bool MusicPatch::loadSamples(SoundCache& cache, const NoteFlags* flags, std::int32_t* budget,
                             ErrorStatus& status) {
    // The codes have been released, so there is nothing left to ask for.
    if (m_sampleCodes.empty()) return true;
    bool complete = true;
    // Zero codes are skipped before the comparison, so the first note with a code always asks the
    // cache.
    std::int32_t previousCode = 0;
    std::shared_ptr<RawSound> previous;
    for (std::size_t note = 0; note < PatchNotes; ++note) {
        if (flags != nullptr && (*flags)[note] == 0) continue;
        const std::int32_t code = m_sampleCodes[note];
        if (code == 0) continue;
        // Consecutive notes of one code share the sample asked for once; one
        // that is not there yet (not loaded, or out of budget) is not there
        // for the next note of this call either.
        std::shared_ptr<RawSound> sound = previous;
        if (code != previousCode) {
            // One is taken off the code, then bit 0 picks effect or sample, bit 1 is the loop flag
            // used in decoding and the rest is the id. Code 15 becomes 14, binary 1110: effect 3,
            // looping.
            const std::int32_t id = (code - 1) >> 2;
            sound = ((code - 1) & 1) == 0 ? cache.GetEffect(id, budget, status)
                                          : cache.GetSample(id, budget, status);
            if (status.Failed()) return false;
            previousCode = code;
            previous = sound;
        }
        if (!sound) {
            // Goes on to the other notes, so one missing sample does not hold back requests for
            // the rest.
            complete = false;
            continue;
        }
        m_samples[note] = std::move(sound);
        // A zero code marks the note as done, so a later call passes over it and asks only for
        // what is still missing.
        m_sampleCodes[note] = 0;
    }
    return complete;
}

}  // namespace mrth::tarnwick
