/*
 * Turns a music patch held as plain values into its packed bytes, and builds two ready-made
 * patches. EncodeMusicPatch works in one pass over the record and appends field by field to one
 * ByteWriter. Data of the same kind is grouped across all envelopes instead of being kept per
 * envelope, which is why it loops over them again and again. Counts written early decide how many
 * bytes later groups hold, so the order of the writes is the format itself. A record whose parts
 * disagree in length stops the program.
 */
#include "cachebuilder/MusicPatchRecord.h"

#include <cstdio>
#include <cstdlib>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

// Aborting means no half-written record reaches a caller, and code after a failed check can rely
// on the check having held.
[[noreturn]] void PatchRefuse(const char* why) {
    std::fprintf(stderr, "EncodeMusicPatch: %s\n", why);
    std::abort();
}

// The list carries no count: a 0 byte ends it, so a run of length 0 inside it would cut the list
// short and shift everything after it.
void PatchRunList(ByteWriter& out, const std::vector<std::uint8_t>& runs) {
    for (const std::uint8_t length : runs) {
        if (length == 0) PatchRefuse("a run length of 0 ends the list");
        out.u8(length);
    }
    out.u8(0);
}

// The extra value belongs to the open run that goes on after the last listed one. With runs {6,
// 10} and values {1, 2, 3}, the bytes are 6, 10, 0, 1, 2, 3.
void PatchValues(ByteWriter& out, const std::vector<std::uint8_t>& runs,
            const std::vector<std::uint8_t>& values) {
    PatchRunList(out, runs);
    if (values.size() != runs.size() + 1) PatchRefuse("a run list needs one value more than runs");
    out.bytes(values);
}

// The sample runs that start within the 128 notes, as the decoder walks them.
std::vector<std::size_t> PatchSampleRunStarts(const std::vector<std::uint8_t>& runs) {
    std::vector<std::size_t> starts;
    std::size_t run = 0;
    std::int32_t remaining = 0;
    for (std::size_t note = 0; note < 128; ++note) {
        if (remaining == 0) {
            starts.push_back(note);
            // Past the list, one run longer than the 128 notes takes the rest. Runs {20, 30}
            // therefore start at notes 0, 20 and 50. A length of 0 would send the countdown below
            // zero and end the search for starts, but PatchRunList has already refused it.
            remaining = run < runs.size() ? runs[run] : 1 << 30;
            ++run;
        }
        --remaining;
    }
    return starts;
}

// Seven bits per byte, highest group first, with the top bit set on all but the last byte. Leading
// zero groups are left out: 300 becomes 0x82, 0x2C, and 15 is the single byte 15.
void PatchCode(ByteWriter& out, std::int32_t code) {
    if (code < 0) PatchRefuse("a negative sample code");
    const auto value = static_cast<std::uint32_t>(code);
    for (int shift = 28; shift > 0; shift -= 7)
        if (value >> shift != 0) out.u8(((value >> shift) & 0x7F) | 0x80);
    out.u8(value & 0x7F);
}

// Pairs 1..count's positions as steps from the previous one.
void PatchPositions(ByteWriter& out, const std::vector<std::pair<std::uint8_t, std::int8_t>>& pairs,
               std::size_t count) {
    // Pair 0 is not written. Positions 0, 4, 200 give 3 and 195; two equal positions wrap to 255,
    // which stands for a step of 256.
    for (std::size_t pair = 1; pair <= count; ++pair)
        out.u8(static_cast<std::uint32_t>(pairs[pair].first - pairs[pair - 1].first - 1) & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> EncodeMusicPatch(const MusicPatchRecord& record) {
    ByteWriter out;
    PatchValues(out, record.holdRuns, record.holdValues);
    PatchValues(out, record.panRuns, record.panValues);
    PatchRunList(out, record.envelopeRuns);
    const std::size_t runsOfE = record.envelopeRuns.size();
    // The first two runs need no map byte, and there is one run more than the list holds, so two
    // listed runs need one byte and a single one needs none.
    if (record.envelopeMap.size() != (runsOfE >= 2 ? runsOfE - 1 : 0))
        PatchRefuse("the envelope map needs a byte per run from the third");
    out.bytes(record.envelopeMap);
    // Without runs there is one envelope, otherwise the first two runs bring one each. After that,
    // only a 0 in the map adds a new one.
    std::size_t records = runsOfE == 0 ? 1 : 2;
    for (const std::uint8_t b : record.envelopeMap) records += b == 0 ? 1 : 0;
    if (record.envelopes.size() != records) PatchRefuse("the map numbers another count of envelopes");
    for (const PatchEnvelopeRecord& envelope : record.envelopes) {
        // A single pair would be counted as 0, the same as no release, yet its speed byte would
        // still be written below and shift the rest.
        if (envelope.release.size() == 1) PatchRefuse("a release needs its end pair");
        out.u8(static_cast<std::uint32_t>(envelope.attack.size()));
        out.u8(static_cast<std::uint32_t>(envelope.release.empty() ? 0 : envelope.release.size() - 1));
    }
    out.u8(static_cast<std::uint32_t>(record.volumeCurve.size()));
    out.u8(static_cast<std::uint32_t>(record.panCurve.size()));
    PatchRunList(out, record.sampleRuns);

    // Pitch: the low sum carries bits 0-15, the high one adds × 256.
    std::uint16_t low = 0;
    std::uint8_t high = 0;
    std::vector<std::uint8_t> lows;
    std::vector<std::uint8_t> highs;
    for (const std::uint16_t pitch : record.pitches) {
        // The low sum is 16 bits wide and keeps its carries, so the high sum must make up only
        // what is left. With pitches 1517 and then 1817, the low step is 44 and takes the sum from
        // 237 to 281. That leaves 1536, a high sum of 6 although the pitch's own high byte is 7.
        const auto lowStep = static_cast<std::uint8_t>((pitch & 0xFF) - (low & 0xFF));
        low = static_cast<std::uint16_t>(low + lowStep);
        const auto wantedHigh = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pitch - low) >> 8);
        highs.push_back(static_cast<std::uint8_t>(wantedHigh - high));
        high = wantedHigh;
        lows.push_back(lowStep);
    }
    // All 128 low steps come before the 128 high ones, hence the two buffers.
    out.bytes(lows);
    out.bytes(highs);

    const std::size_t sampleRuns = PatchSampleRunStarts(record.sampleRuns).size();
    if (record.codes.size() != sampleRuns) PatchRefuse("a code per sample run");
    for (const std::int32_t code : record.codes) PatchCode(out, code);
    std::size_t volumes = 0;
    // A run with code 0 has no volume byte, so the volumes are counted by codes above 0, not by
    // runs.
    for (const std::int32_t code : record.codes) volumes += code > 0 ? 1 : 0;
    if (record.noteVolumes.size() != volumes) PatchRefuse("a note volume per run with a code");
    // Stored one lower, modulo 256: 100 goes out as 99, -20 as 235 and 0 as 255.
    for (const std::int8_t volume : record.noteVolumes)
        out.u8(static_cast<std::uint32_t>(static_cast<std::uint8_t>(volume) - 1) & 0xFF);
    if (record.patchVolume < 1 || record.patchVolume > 256) PatchRefuse("patch volume 1..256");
    out.u8(static_cast<std::uint32_t>(record.patchVolume - 1));

    // Attack levels are all written, but a release's first and last levels are implied. Levels 64,
    // 20, 0 write only the 20.
    for (const PatchEnvelopeRecord& envelope : record.envelopes) {
        for (const auto& pair : envelope.attack) out.u8(static_cast<std::uint8_t>(pair.second));
        for (std::size_t pair = 1; pair + 1 < envelope.release.size(); ++pair)
            out.u8(static_cast<std::uint8_t>(envelope.release[pair].second));
    }
    for (const auto* curve : {&record.volumeCurve, &record.panCurve})
        for (const PatchCurvePoint& point : *curve) out.u8(static_cast<std::uint8_t>(point.level));
    // Release positions of all envelopes go before any attack positions, the reverse of the order
    // used for the levels.
    for (const PatchEnvelopeRecord& envelope : record.envelopes)
        if (!envelope.release.empty()) PatchPositions(out, envelope.release, envelope.release.size() - 1);
    for (const PatchEnvelopeRecord& envelope : record.envelopes)
        if (!envelope.attack.empty()) PatchPositions(out, envelope.attack, envelope.attack.size() - 1);
    for (const auto* curve : {&record.volumeCurve, &record.panCurve}) {
        for (std::size_t i = 0; i < curve->size(); ++i) {
            // The first point is stored as its note and later ones as the gap less 1: notes 30 and
            // 90 give 30 and 59. Unlike envelope positions, these don't wrap.
            const std::int32_t step =
                i == 0 ? (*curve)[0].note : (*curve)[i].note - (*curve)[i - 1].note - 1;
            if (step < 0 || step > 255) PatchRefuse("curve points rise by 1..256");
            out.u8(static_cast<std::uint32_t>(step));
        }
    }
    for (const PatchEnvelopeRecord& envelope : record.envelopes) out.u8(envelope.decayRate);
    // These tests must match the counts and decay rates already written, since they alone decide
    // which speed bytes exist.
    for (const PatchEnvelopeRecord& envelope : record.envelopes) {
        if (!envelope.attack.empty()) out.u8(envelope.attackSpeed);
        if (!envelope.release.empty()) out.u8(envelope.releaseSpeed);
        if (envelope.decayRate > 0) out.u8(envelope.decaySpeed);
    }
    for (const PatchEnvelopeRecord& envelope : record.envelopes) out.u8(envelope.vibratoRate);
    for (const PatchEnvelopeRecord& envelope : record.envelopes)
        if (envelope.vibratoRate > 0) out.u8(envelope.vibratoDepth);
    for (const PatchEnvelopeRecord& envelope : record.envelopes)
        if (envelope.vibratoRate > 0 && envelope.vibratoDepth > 0) out.u8(envelope.vibratoDelay);
    return out.take();
}

// No run lists are set, so one code and one envelope cover all notes. The code must be above 0, or
// the encoder refuses the note volume that comes with it. Root note 60 becomes pitch 15360.
MusicPatchRecord SingleSamplePatch(std::int32_t code, std::int32_t rootNote,
                                   std::int8_t noteVolume, PatchEnvelopeRecord envelope) {
    MusicPatchRecord record;
    record.envelopes = {std::move(envelope)};
    record.pitches.fill(static_cast<std::uint16_t>(rootNote * 256));
    record.codes = {code};
    record.noteVolumes = {noteVolume};
    return record;
}

MusicPatchRecord EveryFieldPatchRecord() {
    MusicPatchRecord record;
    record.sampleRuns = {20, 30};
    // Two sample runs make three codes, here 15, 0 and 6. The middle one is silent, so only two
    // note volumes follow.
    record.codes = {PatchSampleCode(3, true, 0), 0, PatchSampleCode(1, false, 1)};
    record.noteVolumes = {100, -20};
    record.holdRuns = {4};
    record.holdValues = {0, 3};
    record.panRuns = {6, 10};
    record.panValues = {1, 2, 3};
    record.envelopeRuns = {5};
    PatchEnvelopeRecord first;
    first.attack = {{0, 10}, {4, 64}, {200, 40}};
    first.release = {{0, 64}, {30, 20}, {90, 0}};
    first.decayRate = 7;
    first.attackSpeed = 11;
    first.releaseSpeed = 12;
    first.decaySpeed = 13;
    first.vibratoRate = 14;
    first.vibratoDepth = 15;
    first.vibratoDelay = 16;
    PatchEnvelopeRecord second;
    // The second envelope takes the short paths: no attack, no inner release level, and a vibrato
    // with depth 0, which leaves out the delay byte.
    second.release = {{0, 64}, {255, 0}};
    second.vibratoRate = 3;
    record.envelopes = {first, second};
    record.volumeCurve = {{30, 50}, {90, 70}};
    record.panCurve = {{0, -3}, {127, 5}};
    for (std::size_t note = 0; note < 128; ++note)
        record.pitches[note] = static_cast<std::uint16_t>(note * 300 + 17);
    record.patchVolume = 200;
    return record;
}

}  // namespace mrth::test

