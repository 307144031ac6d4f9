// Patch records written by the builder's encoder and read back: the run
// lists over the notes with a sample, the pan and hold-group values, the
// envelope map's numbering, the envelopes, pitches, codes and volumes, the
// two curves, and a refusal for every record that ends early.
#include <gtest/gtest.h>

#include "cachebuilder/MusicPatchRecord.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MusicPatch.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::EncodeMusicPatch;
using mrth::test::MusicPatchRecord;
using mrth::test::PatchCurvePoint;
using mrth::test::PatchEnvelopeRecord;
using mrth::test::PatchSampleCode;

std::shared_ptr<MusicPatch> Decode(const MusicPatchRecord& record) {
    ErrorStatus status(ErrorDetails::Capture);
    std::shared_ptr<MusicPatch> patch = MusicPatch::decode(EncodeMusicPatch(record), status);
    EXPECT_TRUE(patch) << status.Message();
    return patch;
}

std::vector<std::uint8_t> Flat(const std::vector<std::pair<std::uint8_t, std::int8_t>>& pairs) {
    std::vector<std::uint8_t> bytes;
    for (const auto& [position, level] : pairs) {
        bytes.push_back(position);
        bytes.push_back(static_cast<std::uint8_t>(level));
    }
    return bytes;
}

TEST(MusicPatch, AllRunListsEmptyMakeOneRunOfEveryNote) {
    MusicPatchRecord record;
    record.codes = {PatchSampleCode(9, false, 0)};
    record.noteVolumes = {-5};
    record.holdValues = {4};
    record.panValues = {8};
    // Steps of both sums that wrap: the pitch is their 16-bit sum.
    for (std::size_t note = 0; note < 128; ++note)
        record.pitches[note] = static_cast<std::uint16_t>(0x7F00 + note * 1031);
    const auto patch = Decode(record);
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->volume(), 256);
    for (std::int32_t note = 0; note < 128; ++note) {
        SCOPED_TRACE(note);
        EXPECT_EQ(patch->pitch(note), (0x7F00 + note * 1031) & 0xFFFF);
        EXPECT_EQ(patch->sampleCode(note), PatchSampleCode(9, false, 0));
        EXPECT_EQ(patch->noteVolume(note), -5);
        EXPECT_EQ(patch->holdGroup(note), 3);
        EXPECT_EQ(patch->notePan(note), 96);
        EXPECT_EQ(patch->envelope(note), patch->envelope(0));
    }
    ASSERT_TRUE(patch->envelope(0));
    EXPECT_TRUE(patch->envelope(0)->attack.empty());
    EXPECT_TRUE(patch->envelope(0)->release.empty());
}

TEST(MusicPatch, RunsCoverOnlyTheNotesWithASampleAndALongRunLastsToTheEnd) {
    MusicPatchRecord record;
    // Notes 0-9 and 30-127 have no sample.
    record.sampleRuns = {10, 20};
    record.codes = {0, PatchSampleCode(2, true, 1), 0};
    record.noteVolumes = {40};
    // Hold runs: 3 notes, then 200 (the rest); the value after the list is never used.
    record.holdRuns = {3, 200};
    record.holdValues = {1, 5, 9};
    // Pan bytes 240, 16 and 0 over one note each, then the rest.
    record.panRuns = {1, 1};
    record.panValues = {240, 16, 0};
    const auto patch = Decode(record);
    ASSERT_TRUE(patch);
    for (std::int32_t note = 0; note < 128; ++note) {
        SCOPED_TRACE(note);
        const bool sounding = note >= 10 && note < 30;
        EXPECT_EQ(patch->sampleCode(note), sounding ? PatchSampleCode(2, true, 1) : 0);
        EXPECT_EQ(patch->envelope(note) != nullptr, sounding);
        if (!sounding) continue;
        EXPECT_EQ(patch->holdGroup(note), note < 13 ? 0 : 4);
        EXPECT_EQ(patch->notePan(note), note == 10 ? 0 : note == 11 ? 128 : 64);
        EXPECT_EQ(patch->noteVolume(note), 40);
        // The loop bit of the code is bit 15 of the pitch.
        EXPECT_EQ(patch->pitch(note), MusicPatch::LoopFlag);
    }
}

TEST(MusicPatch, EnvelopeMapNumbersRecordsInOrderOfFirstUse) {
    MusicPatchRecord record;
    record.codes = {PatchSampleCode(1, false, 0)};
    record.noteVolumes = {64};
    // Six runs: notes 0-4 one each, then 5-127.
    record.envelopeRuns = {1, 1, 1, 1, 1};
    // Run 2 a new record (2), run 3: 1 is at most 2, record 0; run 4 a new
    // record (3); run 5: 3 is at most 3, record 2.
    record.envelopeMap = {0, 1, 0, 3};
    record.envelopes.assign(4, PatchEnvelopeRecord{});
    for (std::size_t i = 0; i < 4; ++i) record.envelopes[i].decayRate = static_cast<std::uint8_t>(i + 1);
    const auto patch = Decode(record);
    ASSERT_TRUE(patch);
    const std::int32_t expected[] = {0, 1, 2, 0, 3, 2};
    for (std::int32_t note = 0; note < 128; ++note) {
        SCOPED_TRACE(note);
        EXPECT_EQ(patch->envelope(note)->decayRate, expected[std::min(note, 5)] + 1);
    }
    EXPECT_EQ(patch->envelope(0), patch->envelope(3));

    // A byte above the previous record names that record itself: 5 after
    // record 2, but only three exist.
    MusicPatchRecord bad = record;
    bad.envelopeRuns = {1, 1, 1};
    bad.envelopeMap = {0, 1};
    bad.envelopes.resize(3);
    std::vector<std::uint8_t> bytes = EncodeMusicPatch(bad);
    // The map follows the hold and pan values and the envelope list.
    const std::size_t mapAt = 2 + 2 + 4;
    ASSERT_EQ(bytes[mapAt + 1], 1);
    bytes[mapAt + 1] = 5;
    ErrorStatus status(ErrorDetails::Capture);
    EXPECT_FALSE(MusicPatch::decode(bytes, status));
    EXPECT_EQ(status.Message(),
              "MusicPatch.decode - patch record refused: the envelope map names a record that "
              "does not exist");
}

TEST(MusicPatch, EnvelopesSpeedsAndVibratoComeBackAsWritten) {
    const MusicPatchRecord record = mrth::test::EveryFieldPatchRecord();
    const auto patch = Decode(record);
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->volume(), 200);
    const PatchEnvelope& first = *patch->envelope(0);
    EXPECT_EQ(first.attack, Flat(record.envelopes[0].attack));
    EXPECT_EQ(first.release, Flat(record.envelopes[0].release));
    EXPECT_EQ(first.decayRate, 7);
    EXPECT_EQ(first.attackSpeed, 11);
    EXPECT_EQ(first.releaseSpeed, 12);
    EXPECT_EQ(first.decaySpeed, 13);
    EXPECT_EQ(first.vibratoRate, 14);
    EXPECT_EQ(first.vibratoDepth, 15);
    EXPECT_EQ(first.vibratoDelay, 16);
    // Envelope runs count the notes with a sample: 0-4 use record 0, the rest record 1.
    EXPECT_EQ(patch->envelope(4).get(), &first);
    const PatchEnvelope& second = *patch->envelope(5);
    EXPECT_TRUE(second.attack.empty());
    EXPECT_EQ(second.release, (std::vector<std::uint8_t>{0, 64, 255, 0}));
    EXPECT_EQ(second.vibratoRate, 3);
    EXPECT_EQ(second.vibratoDepth, 0);
    EXPECT_EQ(patch->envelope(60), patch->envelope(5));
    // The loop flag only where the code has it.
    EXPECT_EQ(patch->pitch(3), (3 * 300 + 17) | MusicPatch::LoopFlag);
    EXPECT_EQ(patch->pitch(60), 60 * 300 + 17);
}

TEST(MusicPatch, CurvesScaleVolumesAndMovePansBetweenAndBeyondTheirPoints) {
    MusicPatchRecord record;
    record.codes = {PatchSampleCode(1, false, 0)};
    record.noteVolumes = {64};
    record.volumeCurve = {{40, 32}, {60, 96}};
    record.panCurve = {{10, 20}, {20, -40}, {100, 60}};
    const auto patch = Decode(record);
    ASSERT_TRUE(patch);
    struct Case {
        std::int32_t note, volume;
    };
    // Below the first point its level, between them interpolated, past the last its level.
    for (const Case c : {Case{0, 32}, Case{39, 32}, Case{40, 32}, Case{50, 64}, Case{55, 80},
                         Case{60, 96}, Case{127, 96}}) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(patch->noteVolume(c.note), c.volume);
    }
    // Twice the levels, added to 64 and held to 0..128; (40 × 10 + 5 − 5 ×
    // 120) / 10 truncates −19.5 to −19.
    for (const Case c : {Case{5, 104}, Case{15, 45}, Case{20, 0}, Case{60, 84}, Case{100, 128},
                         Case{127, 128}}) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(patch->notePan(c.note), c.volume);
    }
}

TEST(MusicPatch, NegativeCurveNumeratorsDivideTowardZero) {
    MusicPatchRecord record;
    record.codes = {PatchSampleCode(1, false, 0)};
    record.noteVolumes = {64};
    record.volumeCurve = {{0, -10}, {4, 10}};
    const auto patch = Decode(record);
    ASSERT_TRUE(patch);
    // Note 1: (−40 + 2 + 20) / 4 = −4 (flooring would give −5); then
    // (64 × −4 + 32) >> 6 = −4.
    EXPECT_EQ(patch->noteVolume(1), -4);
    EXPECT_EQ(patch->noteVolume(3), 5);
}

TEST(MusicPatch, EveryRecordThatEndsEarlyIsRefused) {
    const std::vector<std::uint8_t> whole = EncodeMusicPatch(mrth::test::EveryFieldPatchRecord());
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        // A copy of exactly that size, so ASan sees any read past it.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        ErrorStatus status(ErrorDetails::Capture);
        EXPECT_FALSE(MusicPatch::decode(cut, status));
        EXPECT_TRUE(status.Failed());
        EXPECT_EQ(status.Message().rfind("MusicPatch.decode - patch record refused: ", 0), 0u);
    }
}

TEST(MusicPatch, ASampleCodePastThirtyTwoBitsIsRefused) {
    MusicPatchRecord record;
    record.codes = {0x7FFFFFFF};
    record.noteVolumes = {1};
    std::vector<std::uint8_t> bytes = EncodeMusicPatch(record);
    ErrorStatus accepted;
    ASSERT_TRUE(MusicPatch::decode(bytes, accepted));
    // The code's five bytes start after the values, lists, sizes and pitches.
    const std::size_t codeAt = 2 + 2 + 1 + 2 + 2 + 1 + 256;
    ASSERT_EQ(bytes[codeAt], 0x87);
    bytes[codeAt] = 0x88;
    ErrorStatus status(ErrorDetails::Capture);
    EXPECT_FALSE(MusicPatch::decode(bytes, status));
    EXPECT_EQ(status.Message(),
              "MusicPatch.decode - patch record refused: a sample code ends early or passes 32 "
              "bits");
}

}  // namespace
}  // namespace mrth::tarnwick
