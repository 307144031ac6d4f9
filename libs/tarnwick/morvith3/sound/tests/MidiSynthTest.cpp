// The synthesiser rendered offline over patches decoded from the builder's
// records and samples made in code: event timing to the frame, block
// splits that change nothing, the formulas of rate, gain and pan, the
// controllers and note rules, the song's lifecycle, and what a listener
// measures of its pitch and pan.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audiocapture/AudioAnalysis.h"
#include "audiodemo/SynthDemo.h"
#include "cachebuilder/MusicPatchRecord.h"
#include "cachebuilder/SongRecord.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/MusicPatch.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::FrameSpan;
using mrth::test::PcmRecording;
using mrth::test::SongEvent;
using mrth::test::SongRecord;
using mrth::test::SongTrack;

constexpr std::int32_t Rate = 22050;
// Integer division: 22050 / 100 gives 220 frames between updates, not 220.5.
constexpr std::int32_t UpdateFrames = Rate / 100;

// A cosine of the frequency at 22050 Hz (it starts at its peak, so a note
// sounds from its first frame), looping over its whole length when loop
// is set.
std::shared_ptr<RawSound> Cosine(double frequency, std::int32_t samples, bool loop,
                                 std::int32_t rate = Rate) {
    std::vector<std::int8_t> data(static_cast<std::size_t>(samples));
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A peak of 30 stays well inside the signed 8-bit range.
        data[i] = static_cast<std::int8_t>(std::lround(
            30.0 * std::cos(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate)));
    }
    // The loop runs from 0 to the end. 441 Hz at 22050 Hz is 50 samples a cycle, so 22050 samples
    // hold 441 whole cycles and the loop joins without a step.
    return std::make_shared<RawSound>(rate, std::move(data), 0, loop ? samples : 0);
}

// A patch of one sample on every note, root note 69, note volume 64.
std::shared_ptr<MusicPatch> Patch(const std::shared_ptr<RawSound>& sound, bool loop,
                                  mrth::test::PatchEnvelopeRecord envelope = {},
                                  std::uint8_t holdValue = 0) {
    mrth::test::MusicPatchRecord record = mrth::test::SingleSamplePatch(
        mrth::test::PatchSampleCode(1, loop, 0), 69, 64, std::move(envelope));
    record.holdValues = {holdValue};
    ErrorStatus status;
    std::shared_ptr<MusicPatch> patch =
        MusicPatch::decode(mrth::test::EncodeMusicPatch(record), status);
    // The sound is set on every note directly, so these tests need no archive, cache or
    // LoadInstruments call.
    for (std::int32_t note = 0; note < 128; ++note) patch->setSample(note, sound);
    return patch;
}

// The release falls from 64 through 32 to 0 at time 8. With it a released voice stays in the list
// for a while, so tests can look at its releasePosition.
mrth::test::PatchEnvelopeRecord WithRelease() {
    mrth::test::PatchEnvelopeRecord envelope;
    envelope.release = {{0, 64}, {4, 32}, {8, 0}};
    return envelope;
}

std::unique_ptr<Song> MakeSong(const SongRecord& record) {
    ErrorStatus status;
    std::unique_ptr<Song> song = Song::decode(mrth::test::EncodeSongRecord(record), status);
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(song) << status.Message();
    return song;
}

// Packs a message as the synthesiser takes it: status and channel in the low byte, then the two
// data bytes above it. Channel 1, note 69, velocity 100 gives 0x644591. The channel must be 0-15,
// or it would spill into the status bits.
std::int32_t NoteOnMessage(std::int32_t channel, std::int32_t note, std::int32_t velocity) {
    return 0x90 | channel | note << 8 | velocity << 16;
}
// The same packing with the controller status: controller 7 at 127 on channel 0 is 0x7F07B0.
std::int32_t ControllerMessage(std::int32_t channel, std::int32_t number, std::int32_t value) {
    return 0xB0 | channel | number << 8 | value << 16;
}

class MidiSynthTest : public ::testing::Test {
protected:
    void SetUp() override { mrth::test::UseOfflineFormat(); }

    // A synthesiser with patch 0 over the sound.
    std::unique_ptr<MidiSynth> Synth(std::shared_ptr<MusicPatch> patch) {
        auto synth = std::make_unique<MidiSynth>(Rate);
        // Channels without a program change play patch 0, so a test can use several channels
        // without choosing a program.
        synth->AddPatch(0, std::move(patch));
        return synth;
    }
    void Play(MidiSynth& synth, const Song& song, bool looping = false) {
        ErrorStatus status;
        // This queues the song only: its first events are read at the next fill. A failed ASSERT
        // here leaves this helper, not the calling test.
        ASSERT_TRUE(synth.PlaySong(song, looping, status)) << status.Message();
    }
};

std::size_t FirstSoundingFrame(const PcmRecording& recording) {
    return mrth::test::SoundingSpan(recording).start;
}

TEST_F(MidiSynthTest, ANoteSoundsFromTheFrameItsTickFallsOn) {
    struct Case {
        std::uint16_t division;
        std::uint32_t tick;
        std::uint32_t tempo;
    };
    // 3000 × 10^6 passes 32 bits: the step needs 64.
    for (const Case c : {Case{480, 100, 500000}, Case{96, 7, 600000}, Case{3000, 600, 500000}}) {
        SCOPED_TRACE(c.division);
        SongTrack track;
        track.events = {SongEvent::tempo(0, c.tempo), SongEvent::noteOn(c.tick, 0, 69, 100)};
        // The long tail keeps the song from ending within the 8192 frames rendered.
        track.endDelta = 100000;
        const auto song = MakeSong({c.division, {track}});
        auto synth = Synth(Patch(Cosine(441, 22050, true), true));
        Play(*synth, *song);
        const PcmRecording out = mrth::test::RenderStream(*synth, 8192);
        // Song time advances by this whole number each frame, and its fraction is dropped: 480 ×
        // 10^6 / 22050 gives 21768. The expected value must truncate in the same way.
        const std::int64_t step = std::int64_t{c.division} * 1000000 / Rate;
        const std::int64_t time = std::int64_t{c.tick} * c.tempo;
        // The first frame whose time has reached the tick, so the division rounds up. For the
        // first case 100 × 500000 / 21768 is 2296.95, which gives frame 2297.
        EXPECT_EQ(FirstSoundingFrame(out), static_cast<std::size_t>((time + step - 1) / step));
    }
}

// Notes, controllers and updates at several frames of the first blocks.
SongRecord BusySong() {
    SongTrack track;
    // The deltas add up to tick 32. At the default tempo a tick lasts about 23 frames, so the last
    // event falls on frame 736, inside the 1024 frames that are compared. Ticks 10 and 12 land at
    // 230 and 276, on either side of the first 256-frame edge.
    track.events = {SongEvent::noteOn(0, 0, 60, 100),   SongEvent::controller(3, 0, 10, 20),
                    SongEvent::noteOn(1, 1, 67, 90),    SongEvent::pitchBend(2, 0, 12000),
                    SongEvent::noteOff(3, 0, 60),       SongEvent::noteOn(1, 0, 72, 80),
                    SongEvent::controller(2, 1, 7, 50), SongEvent::noteOff(20, 1, 67)};
    track.endDelta = 2000;
    return {480, {track}};
}

TEST_F(MidiSynthTest, BlockSplitsChangeNoSample) {
    const auto song = MakeSong(BusySong());
    const auto sound = Cosine(441, 22050, true);
    const auto render = [&](std::initializer_list<std::int32_t> pieces) {
        // A fresh synthesiser for each split, so no voice or controller state carries over from
        // the render before.
        auto synth = Synth(Patch(sound, true, WithRelease()));
        Play(*synth, *song);
        // Two interleaved channels of 1024 frames. The pieces of each call must add up to no more
        // than 1024.
        std::vector<std::int32_t> buffer(2 * 1024, 0);
        std::int32_t at = 0;
        for (const std::int32_t piece : pieces) {
            // The offset counts frames, not array elements, so it grows by the piece length
            // itself.
            synth->Fill(buffer.data(), at, piece);
            at += piece;
        }
        return buffer;
    };
    const std::vector<std::int32_t> whole = render({256, 256, 256, 256});
    EXPECT_EQ(render({1, 255, 256, 256, 256}), whole);
    EXPECT_EQ(render({100, 156, 256, 256, 256}), whole);
    EXPECT_EQ(render({1000, 24}), whole);
    // Silent buffers would also compare equal, so at least one sample has to be non-zero.
    EXPECT_NE(std::count(whole.begin(), whole.end(), 0), static_cast<std::ptrdiff_t>(whole.size()));
}

TEST_F(MidiSynthTest, RateGainAndPanFollowTheirFormulas) {
    // A high sample rate makes rates fine enough to tell one unit apart.
    auto synth = Synth(Patch(Cosine(441, 2000, true, Rate * 64), true));
    synth->HandleMessageLocked(NoteOnMessage(0, 69, 100));
    // A second voice on channel 1, where the pitch bend and volume messages sent to channel 0
    // below have no effect.
    synth->HandleMessageLocked(NoteOnMessage(1, 69, 100));
    ASSERT_EQ(synth->voices().size(), 2u);
    MidiVoice& voice = *synth->voices()[0];
    // Note 69 is the root, so the rate is the plain ratio of sample rate to output rate, 64, in
    // units of 1/256.
    EXPECT_EQ(synth->VoiceRate(voice), 256 * 64);
    // Pitch bend 16383 with the default range: 8191 × 256 / 4096 = 511 units.
    synth->HandleMessageLocked(0xE0 | 127 << 8 | 127 << 16);
    // A copy moved to the unbent channel, with the bend added by hand. Pitch counts 256 units a
    // semitone, so 511 is just short of two semitones.
    MidiVoice shifted = voice;
    shifted.channel = 1;
    shifted.pitchOffset += 511;
    EXPECT_EQ(synth->VoiceRate(voice), synth->VoiceRate(shifted));
    // One unit more must change the rate, which proves the bend is exactly 511. At this sample
    // rate a unit is worth about 4 in 18400; at an ordinary rate of 256 it would vanish in
    // rounding.
    shifted.pitchOffset += 1;
    EXPECT_NE(synth->VoiceRate(voice), synth->VoiceRate(shifted));

    // Note volume 64, patch volume 256, velocity 100: (64 × 256 × 100² +
    // 1024) >> 11 = 80000; with the default controllers 48821.
    EXPECT_EQ(voice.volume, 80000);
    EXPECT_EQ(synth->VoiceGain(voice), 48821);
    // The extremes pass 32 bits on the way: 255985, not a wrapped value.
    MidiVoice loud = voice;
    // The loudest a note can be at patch volume 256: this comes to 256048.
    loud.volume = (127 * 256 * 127 * 127 + 1024) >> 11;
    synth->HandleMessageLocked(ControllerMessage(0, 7, 127));
    // Controller 39 holds the low seven bits of the volume whose high bits are controller 7, so
    // the two at 127 make the full 16383.
    synth->HandleMessageLocked(ControllerMessage(0, 39, 127));
    EXPECT_EQ(synth->VoiceGain(loud), 255985);

    struct PanCase {
        std::int32_t coarse, fine, notePan, pan;
    };
    // A note pan of 64 leaves the channel's pan as it is, and 0 or 128 pushes a centred channel
    // fully to one side. In the last case the channel stands at 32 << 7 = 4096, so a note pan of
    // 128 brings it only to the centre, 8192.
    for (const PanCase c : {PanCase{0, 0, 64, 0}, PanCase{64, 0, 64, 8192},
                            PanCase{127, 127, 64, 16383}, PanCase{64, 0, 0, 0},
                            PanCase{64, 0, 128, 16384}, PanCase{32, 0, 128, 8192}}) {
        SCOPED_TRACE(c.coarse * 1000 + c.notePan);
        synth->HandleMessageLocked(ControllerMessage(1, 10, c.coarse));
        synth->HandleMessageLocked(ControllerMessage(1, 42, c.fine));
        // Works on a copy, so the note pan of one case does not stay on the live voice.
        MidiVoice panned = *synth->voices()[1];
        panned.notePan = c.notePan;
        EXPECT_EQ(synth->VoicePan(panned), c.pan);
    }
    EXPECT_EQ(MidiSynth::RetriggerRate(8192), 47453133);
}

TEST_F(MidiSynthTest, PortamentoGlidesTheHeldVoiceOverSixteenUpdates) {
    auto synth = Synth(Patch(Cosine(441, 22050, true), true));
    // Portamento must be on before the second note, or that note would start a voice of its own.
    synth->HandleMessageLocked(ControllerMessage(0, 65, 127));
    synth->HandleMessageLocked(NoteOnMessage(0, 60, 100));
    std::vector<std::int32_t> buffer(2 * UpdateFrames * 20, 0);
    synth->Fill(buffer.data(), 0, 1);
    synth->HandleMessageLocked(NoteOnMessage(0, 72, 100));
    // Note 72 came while 60 was held, so it took over that voice. The reference below is to the
    // one voice that glides.
    ASSERT_EQ(synth->voices().size(), 1u);
    MidiVoice& voice = *synth->voices()[0];
    EXPECT_EQ(voice.note, 72);
    EXPECT_EQ(voice.glideAmount, 4096);
    // The first of the glide's updates comes 219 frames on; 262 a step.
    synth->Fill(buffer.data(), 0, UpdateFrames * 15);
    // Updates fall 219 frames on and then every 220, so the 15th comes at 3299 of these 3300
    // frames. That leaves 4096 - 3930 = 166.
    EXPECT_EQ(voice.glideAmount, 4096 - 15 * 262);
    synth->Fill(buffer.data(), 0, UpdateFrames);
    // The last step of 262 is more than the 166 left, so the amount stops at 0 and does not go
    // negative.
    EXPECT_EQ(voice.glideAmount, 0);
    // The pitch is kept relative to the root note 69: three semitones of 256 units, 768.
    EXPECT_EQ(voice.pitchOffset, 72 * 256 - 69 * 256);
}

TEST_F(MidiSynthTest, NoteRulesReleaseTheRightVoices) {
    // The release envelope keeps released voices in the list, so the indexes below stay put. The
    // hold value is the same for all notes, so each rule gets its own channel to keep the groups
    // apart.
    auto synth = Synth(Patch(Cosine(441, 22050, true), true, WithRelease(), 2));
    // Uses at(), so a voice that was never started throws instead of reading past the list.
    const auto voice = [&synth](std::size_t i) { return synth->voices().at(i); };
    // Velocity 0 releases.
    synth->HandleMessageLocked(NoteOnMessage(0, 60, 100));
    synth->HandleMessageLocked(NoteOnMessage(0, 60, 0));
    // Position 0 means released but not yet advanced, since no Fill runs in this test. A voice
    // still held has no such position.
    EXPECT_EQ(voice(0)->releasePosition, 0);
    // The same key twice: the first voice released, a second one started.
    synth->HandleMessageLocked(NoteOnMessage(2, 62, 100));
    synth->HandleMessageLocked(NoteOnMessage(2, 62, 100));
    EXPECT_EQ(voice(1)->releasePosition, 0);
    EXPECT_TRUE(voice(2)->held());
    // Hold group 1 (value 2): a second note of the group cuts the first.
    synth->HandleMessageLocked(NoteOnMessage(3, 64, 100));
    synth->HandleMessageLocked(NoteOnMessage(3, 65, 100));
    EXPECT_EQ(voice(3)->releasePosition, 0);
    EXPECT_TRUE(voice(4)->held());
}

TEST_F(MidiSynthTest, SustainHoldsTheReleaseUntilItIsSwitchedOff) {
    auto synth = Synth(Patch(Cosine(441, 22050, true), true, WithRelease()));
    synth->HandleMessageLocked(ControllerMessage(0, 64, 127));
    synth->HandleMessageLocked(NoteOnMessage(0, 60, 100));
    // A note-off for note 60 on channel 0, with velocity 0.
    synth->HandleMessageLocked(0x80 | 60 << 8);
    std::vector<std::int32_t> buffer(2 * UpdateFrames * 20, 0);
    synth->Fill(buffer.data(), 0, UpdateFrames * 10);
    ASSERT_EQ(synth->voices().size(), 1u);
    // The note-off was taken, but ten updates have not moved the release on while sustain is down.
    EXPECT_EQ(synth->voices()[0]->releasePosition, 0);
    synth->HandleMessageLocked(ControllerMessage(0, 64, 0));
    synth->Fill(buffer.data(), 0, UpdateFrames * 2);
    // Two updates move the release to about 256 of 2048, so the voice must still be there to look
    // at.
    ASSERT_EQ(synth->voices().size(), 1u);
    EXPECT_GT(synth->voices()[0]->releasePosition, 0);
    // 128 a step: pair 2 at 8 × 256 ends it after 17 updates.
    synth->Fill(buffer.data(), 0, UpdateFrames * 20);
    EXPECT_TRUE(synth->voices().empty());
}

TEST_F(MidiSynthTest, AllSoundOffFadesOverAHundredthOfASecond) {
    auto synth = Synth(Patch(Cosine(441, 22050, true), true));
    synth->HandleMessageLocked(NoteOnMessage(0, 69, 100));
    (void)mrth::test::RenderStream(*synth, 1000);
    synth->HandleMessageLocked(ControllerMessage(0, 120, 0));
    // The voice leaves the list at once, while its sound fades on in the output. An empty list
    // therefore does not mean silence.
    EXPECT_TRUE(synth->voices().empty());
    const PcmRecording out = mrth::test::RenderStream(*synth, 600);
    // The fade's integer steps leave a remainder that runs out in unit steps.
    const double fading = mrth::test::MeasureLevels(out, 0, {0, 20}).peak;
    // Spans are start and length. This one covers frames 220-439, after the main fade, where just
    // the remainder is left.
    const double rest = mrth::test::MeasureLevels(out, 0, {UpdateFrames, UpdateFrames}).peak;
    EXPECT_GT(fading, 0.2);
    EXPECT_LT(rest, fading / 50);
    // Near its end the fade must still be louder than the remainder, which shows a gradual ramp
    // and not an early cut.
    EXPECT_GT(mrth::test::MeasureLevels(out, 0, {180, 20}).peak, rest);
    EXPECT_EQ(mrth::test::MeasureLevels(out, 0, {2 * UpdateFrames, 160}).peak, 0.0);
}

TEST_F(MidiSynthTest, ASampleOffsetStartsTheNoteInsideItsSample) {
    auto synth = Synth(Patch(Cosine(441, 8000, false), false));
    // Coarse 64: half of 16384, so half-way through the sample (1/256 units).
    synth->HandleMessageLocked(ControllerMessage(0, 16, 64));
    synth->HandleMessageLocked(NoteOnMessage(0, 69, 100));
    ASSERT_EQ(synth->voices().size(), 1u);
    const RawPcmStream::State state = synth->voices()[0]->stream->Snapshot();
    // Positions count 1/256 of a sample: 1024000 units is sample 4000 of 8000.
    EXPECT_EQ(state.position, 8000 * 256 / 2);
    // It starts silent and ramps in at the first update.
    EXPECT_EQ(state.volume, 0);
}

TEST_F(MidiSynthTest, RetriggerRestartsTheSampleAtItsRate) {
    auto synth = Synth(Patch(Cosine(441, 22050, true), true));
    synth->HandleMessageLocked(ControllerMessage(0, 81, 127));
    synth->HandleMessageLocked(NoteOnMessage(0, 69, 100));
    // Holding the first stream keeps its address from being reused, so a different pointer later
    // really means a new stream.
    const std::shared_ptr<RawPcmStream> first = synth->voices()[0]->stream;
    // Control 8192: 47453133 / 22050 = 2152 units a frame, a point every 488 frames.
    const std::int32_t step = MidiSynth::RetriggerRate(8192) / 22050;
    // Rounds up to the first frame at which the summed steps reach the period.
    const std::int32_t frames = (MidiSynth::RetriggerPeriod + step - 1) / step;
    std::vector<std::int32_t> buffer(2 * 2048, 0);
    // One frame short of the point, so the old stream must still be in place.
    synth->Fill(buffer.data(), 0, frames - 1);
    EXPECT_EQ(synth->voices()[0]->stream, first);
    synth->Fill(buffer.data(), 0, 1);
    EXPECT_NE(synth->voices()[0]->stream, first);
    // The overshoot carries into the next period and is not dropped, so the rate does not drift.
    EXPECT_EQ(synth->voices()[0]->retriggerPhase, step * frames - MidiSynth::RetriggerPeriod);
    // Switching it off resets the phase.
    synth->HandleMessageLocked(ControllerMessage(0, 81, 0));
    EXPECT_EQ(synth->voices()[0]->retriggerPhase, 0);
}

// One short note at tick 0 of a one-quarter song.
SongRecord OneNote(std::uint32_t end) {
    SongTrack track;
    // Tick 50 falls on frame 1149, after a sample of 1000 frames has run out, so the note-off cuts
    // nothing short.
    track.events = {SongEvent::noteOn(0, 0, 69, 100), SongEvent::noteOff(50, 0, 69)};
    track.endDelta = end;
    return {480, {track}};
}

TEST_F(MidiSynthTest, ALoopingSongRepeatsWithTimeGoingOn) {
    // 50 + 430 ticks make each pass 480 long, one quarter.
    const auto song = MakeSong(OneNote(430));
    // A note shorter than the gap: 1000 samples through once.
    auto synth = Synth(Patch(Cosine(441, 1000, false), false));
    Play(*synth, *song, true);
    const PcmRecording out = mrth::test::RenderStream(*synth, 4 * 11025 + 1500);
    const std::vector<FrameSpan> notes = mrth::test::SoundingSpans(out, 2000);
    ASSERT_EQ(notes.size(), 4u);
    // Each pass is 480 × 500000 time units; steps of 21768 put pass n at ⌈n × 2.4e8 / 21768⌉.
    for (std::size_t n = 0; n < notes.size(); ++n) {
        SCOPED_TRACE(n);
        const std::int64_t time = static_cast<std::int64_t>(n) * 480 * 500000;
        // Adding 21767 rounds up. Pass 1 starts at frame 11026 and pass 2 at 22051, not at twice
        // 11026: the fraction of a frame left at the end of a pass is carried on.
        EXPECT_EQ(notes[n].start, static_cast<std::size_t>((time + 21767) / 21768));
    }
    EXPECT_TRUE(synth->IsPlaying());
}

TEST_F(MidiSynthTest, ALoopingSongThatEndsAtTickZeroEnds) {
    SongTrack track;
    track.events = {SongEvent::noteOn(0, 0, 69, 100)};
    const auto song = MakeSong({480, {track}});
    auto synth = Synth(Patch(Cosine(441, 1000, false), false));
    // Every pass would take no time, so repeating it could go on for ever within one fill. The
    // song has to end although looping was asked for.
    Play(*synth, *song, true);
    // Still playing, because the end is met only when a fill reads the track.
    EXPECT_TRUE(synth->IsPlaying());
    (void)mrth::test::RenderStream(*synth, 256);
    EXPECT_FALSE(synth->IsPlaying());
}

TEST_F(MidiSynthTest, PlayAndStopTakeEffectAtTheNextFill) {
    SongTrack track;
    track.events = {SongEvent::controller(0, 0, 7, 30), SongEvent::noteOn(0, 0, 69, 100)};
    track.endDelta = 100000;
    const auto song = MakeSong({480, {track}});
    auto synth = Synth(Patch(Cosine(441, 22050, true), true));
    Play(*synth, *song);
    EXPECT_TRUE(synth->IsPlaying());
    EXPECT_TRUE(synth->voices().empty());
    (void)mrth::test::RenderStream(*synth, 256);
    EXPECT_EQ(synth->voices().size(), 1u);
    // The controller's value is the high seven bits of the 14-bit volume: 30 << 7 is 3840.
    EXPECT_EQ(synth->channel(0).volume, 30 << 7);
    synth->Stop();
    // IsPlaying follows the request at once, while the voice and the channel settings wait for the
    // next fill.
    EXPECT_FALSE(synth->IsPlaying());
    EXPECT_EQ(synth->voices().size(), 1u);
    (void)mrth::test::RenderStream(*synth, 256);
    EXPECT_TRUE(synth->voices().empty());
    EXPECT_EQ(synth->channel(0).volume, MidiSynth::DefaultVolume);
}

TEST_F(MidiSynthTest, PausedVoicesSoundOnAndNoEventIsRead) {
    SongTrack track;
    // Tick 100 falls on frame 2297: after the first 256 frames, but well inside the 4096 rendered
    // while paused.
    track.events = {SongEvent::noteOn(0, 0, 69, 100), SongEvent::noteOn(100, 1, 69, 100)};
    track.endDelta = 100000;
    const auto song = MakeSong({480, {track}});
    auto synth = Synth(Patch(Cosine(441, 22050, true), true));
    Play(*synth, *song);
    (void)mrth::test::RenderStream(*synth, 256);
    synth->SetPaused(true);
    const PcmRecording paused = mrth::test::RenderStream(*synth, 4096);
    // If song time had run on during the pause, the second note would have started by now.
    EXPECT_EQ(synth->voices().size(), 1u);
    EXPECT_FALSE(mrth::test::AllZero(paused));
    synth->SetPaused(false);
    (void)mrth::test::RenderStream(*synth, 4096);
    // Time resumes from where it stopped at frame 256, so 4096 more frames pass the second note's
    // tick.
    EXPECT_EQ(synth->voices().size(), 2u);
}

TEST_F(MidiSynthTest, NotesSoundAtTheirPitchAndPanMovesTheirEnergy) {
    const auto sound = Cosine(440, 22050, true);
    struct Case {
        std::int32_t note;
        double hz;
        std::int32_t rate;
    };
    // Octaves are exact ratios of the rate.
    for (const Case c : {Case{69, 440, 256}, Case{57, 220, 128}, Case{81, 880, 512}}) {
        SCOPED_TRACE(c.note);
        auto synth = Synth(Patch(sound, true));
        synth->HandleMessageLocked(NoteOnMessage(0, c.note, 100));
        EXPECT_EQ(synth->VoiceRate(*synth->voices()[0]), c.rate);
        const PcmRecording out = mrth::test::RenderStream(*synth, 22050);
        // Leaves out the first tenth of a second and allows an error of 1 Hz at 440, so 0.5 at 220
        // and 2 at 880.
        EXPECT_NEAR(mrth::test::MeasureFrequency(out, 0, {2205, 19845}), c.hz, c.hz / 440);
    }
    for (const std::int32_t pan : {0, 127}) {
        SCOPED_TRACE(pan);
        auto synth = Synth(Patch(sound, true));
        synth->HandleMessageLocked(ControllerMessage(0, 10, pan));
        // Sending the same value as the fine part reaches both ends of the range: 0, or 127 << 7 |
        // 127 = 16383.
        synth->HandleMessageLocked(ControllerMessage(0, 42, pan));
        synth->HandleMessageLocked(NoteOnMessage(0, 69, 100));
        const PcmRecording out = mrth::test::RenderStream(*synth, 4410);
        const double left = mrth::test::MeasureLevels(out, 0, {441, 3969}).rms;
        const double right = mrth::test::MeasureLevels(out, 1, {441, 3969}).rms;
        EXPECT_GT(pan == 0 ? left : right, 0.05);
        // The far side need not be silent, but has to stay below a twentieth of the near one. The
        // check above keeps this from passing on two silent channels.
        EXPECT_LT(pan == 0 ? right : left, (pan == 0 ? left : right) / 20);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
