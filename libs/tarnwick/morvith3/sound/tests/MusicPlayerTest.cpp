// The music player's state machine over a recording synthesiser and an
// in-memory music archive of the builder's song records: fade lengths,
// stops, requests that replace each other, volumes kept for the next
// piece, files that never arrive and records that do not parse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SampleSongs.h"
#include "tarnwick/morvith3/sound/MusicPlayer.h"

namespace mrth::tarnwick::musicplayertest {
namespace {

namespace fx = ::mrth::test;

constexpr std::int32_t TitleGroup = 0;
constexpr std::int32_t SongA = 1;
constexpr std::int32_t SongB = 2;
constexpr std::int32_t Broken = 3;
constexpr std::int32_t Held = 4;

// Records what the player asks; plays whatever it is given.
class RecordingSynth final : public MusicSynth {
public:
    std::int32_t GetVolume() const override { return volume; }
    void SetVolume(std::int32_t v) override { volume = v; }
    bool IsPlaying() const override { return playing; }
    void Stop() override {
        playing = false;
        calls.push_back("stop");
    }
    void SetPaused(bool) override {}
    void ClearPatches() override { calls.push_back("clear patches"); }
    bool LoadInstruments(Song&, Archive&, SoundCache&, std::int32_t budget,
                         ErrorStatus& status) override {
        calls.push_back("load " + std::to_string(budget));
        if (!loadError.empty()) status.Fail("%s", loadError.c_str());
        if (loadRounds > 0) --loadRounds;
        return loadError.empty() && loadRounds == 0;
    }
    void ReleaseSampleCodes() override { calls.push_back("release codes"); }
    bool PlaySong(const Song&, bool looping, ErrorStatus&) override {
        playing = true;
        calls.push_back(std::string("play") + (looping ? " looping" : "") + " at " +
                        std::to_string(volume));
        return true;
    }

    std::int32_t volume = 0;
    bool playing = false;
    std::int32_t loadRounds = 1;
    std::string loadError;
    std::vector<std::string> calls;
};

std::vector<std::uint8_t> TrackRecord() {
    return fx::EncodeSongRecord(fx::FindSampleSong(fx::MusicTrackArchive, 1)->song);
}

class MusicPlayerTest : public ::testing::Test {
protected:
    MusicPlayerTest() {
        m_player.Init(m_empty.archive(), m_empty.archive(), m_empty.archive(), m_synth);
    }
    // A piece playing at the volume, nothing pending.
    void playing(std::int32_t volume) {
        m_synth->volume = volume;
        m_synth->playing = true;
    }
    // Ticks until the player leaves the fade.
    std::int32_t ticksToSwitch() {
        std::int32_t ticks = 0;
        while (m_player.Status() == MusicPlayer::Fading && ticks < 1000) {
            m_player.UpdateFade();
            ++ticks;
        }
        return ticks;
    }
    std::vector<std::string> takeCalls() { return std::exchange(m_synth->calls, {}); }

    fx::InMemoryArchive m_tracks{fx::NamedIndex{},
                                 {{TitleGroup, "valdrenn main", {{0, "", TrackRecord()}}},
                                  {SongA, "a", {{0, "", TrackRecord()}}},
                                  {SongB, "b", {{0, "", TrackRecord()}}},
                                  {Broken, "broken", {{0, "", {1, 2, 3}}}},
                                  {Held, "held", {{0, "", TrackRecord()}}}},
                                 6,
                                 {}};
    fx::InMemoryArchive m_empty{{}, 15, {}};
    std::shared_ptr<RecordingSynth> m_synth = std::make_shared<RecordingSynth>();
    MusicPlayer m_player;
};

// Step 2 from 63 reaches 0 in 32 ticks and switches on the next; step
// 10000 is at 0 after one tick and switches on the second.
TEST_F(MusicPlayerTest, FadeStepsDecideWhenTheSwitchComes) {
    playing(63);
    m_player.PlayMusicTrack(m_tracks.archive(), SongA, 0, 40, false);
    EXPECT_EQ(m_player.Status(), MusicPlayer::Fading);
    for (std::int32_t tick = 0; tick < 32; ++tick) m_player.UpdateFade();
    EXPECT_EQ(m_synth->volume, 0);
    EXPECT_EQ(m_player.Status(), MusicPlayer::Fading);
    m_player.UpdateFade();
    EXPECT_EQ(m_player.Status(), MusicPlayer::Loading);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"stop", "clear patches"}));

    playing(255);
    m_player.PlayMusic(m_tracks.archive(), SongB, 40);
    m_player.UpdateFade();
    EXPECT_EQ(m_synth->volume, 0);
    EXPECT_EQ(m_player.Status(), MusicPlayer::Fading);
    m_player.UpdateFade();
    EXPECT_EQ(m_player.Status(), MusicPlayer::Loading);

    // At volume 1 the quick fade steps by 1; at 200 by 100.
    playing(1);
    m_player.FadeOutQuickly();
    EXPECT_EQ(m_player.FadeStepNow(), 1);
    playing(200);
    m_player.FadeOutQuickly();
    EXPECT_EQ(m_player.FadeStepNow(), 100);
    EXPECT_EQ(ticksToSwitch(), 3);
    EXPECT_EQ(m_player.Status(), MusicPlayer::Idle);
}

// Loading takes as many frames as the instruments need; the piece starts
// at the pending volume (a volume set while loading included), and the
// loading song and sound cache go once it plays.
TEST_F(MusicPlayerTest, ARequestWhileIdleLoadsAtOnceAndStartsAtThePendingVolume) {
    EXPECT_TRUE(m_player.HasSynth());
    EXPECT_FALSE(m_player.Update());
    m_player.PlayMusicTrack(m_tracks.archive(), SongA, 0, 40, true);
    m_player.UpdateFade();
    EXPECT_EQ(m_player.Status(), MusicPlayer::Loading);
    m_synth->loadRounds = 2;
    m_player.SetMusicVolume(90);
    EXPECT_EQ(m_synth->volume, 0);
    EXPECT_FALSE(m_player.Update());
    EXPECT_FALSE(m_player.NeedsSong());
    EXPECT_FALSE(m_player.NeedsSoundCache());
    EXPECT_TRUE(m_player.Update());
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{"stop", "clear patches", "load 22050", "load 22050",
                                        "release codes", "play looping at 90"}));
    EXPECT_EQ(m_player.Status(), MusicPlayer::Idle);
    EXPECT_TRUE(m_player.NeedsSong());
    EXPECT_TRUE(m_player.NeedsSoundCache());
    EXPECT_TRUE(m_player.IsBusy());
    // Idle: a volume goes to the synthesiser at once.
    m_player.SetMusicVolume(30);
    EXPECT_EQ(m_synth->volume, 30);
    EXPECT_FALSE(m_player.Update());
}

// The second of two requests in a tick is the one that plays; the title's
// track is found by name and loops.
TEST_F(MusicPlayerTest, TheLastRequestWinsAndTheTitleTrackLoops) {
    m_player.PlayMusicTrack(m_tracks.archive(), SongA, 0, 40, false);
    m_player.PlayLoginMusic(m_tracks.archive(), 25);
    m_player.UpdateFade();
    EXPECT_TRUE(m_player.Update());
    EXPECT_EQ(m_synth->calls.back(), "play looping at 25");

    // A new request while loading loads from the start.
    m_player.PlayMusic(m_tracks.archive(), Held, 50);
    m_tracks.hold(Held);
    EXPECT_EQ(ticksToSwitch(), 2);
    EXPECT_FALSE(m_player.Update());
    m_player.PlayMusic(m_tracks.archive(), SongB, 60);
    EXPECT_EQ(ticksToSwitch(), 1);
    EXPECT_TRUE(m_player.Update());
    EXPECT_EQ(m_synth->calls.back(), "play at 60");
}

// Stop silences the synthesiser at once; the next tick clears the patches
// and goes idle, nothing pending. Fading out leads to idle too.
TEST_F(MusicPlayerTest, StopDuringAFadeIsIdleTheNextTick) {
    playing(63);
    m_player.PlayMusicTrack(m_tracks.archive(), SongA, 0, 40, false);
    m_player.UpdateFade();
    m_player.Stop();
    EXPECT_FALSE(m_synth->playing);
    EXPECT_TRUE(m_player.IsBusy());
    m_player.UpdateFade();
    EXPECT_EQ(m_player.Status(), MusicPlayer::Idle);
    EXPECT_FALSE(m_player.IsBusy());
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"stop", "stop", "clear patches"}));

    playing(63);
    m_player.FadeOut();
    EXPECT_EQ(ticksToSwitch(), 33);
    EXPECT_EQ(m_player.Status(), MusicPlayer::Idle);
    EXPECT_FALSE(m_player.Update());
}

// A file that never arrives keeps the player loading; a record that does
// not parse, or instruments that fail, end the request with the reason.
TEST_F(MusicPlayerTest, MissingFilesWaitAndErrorsEndTheRequest) {
    m_tracks.hold(Held);
    m_player.PlayMusic(m_tracks.archive(), Held, 40);
    (void)ticksToSwitch();
    for (std::int32_t frame = 0; frame < 5; ++frame) EXPECT_FALSE(m_player.Update());
    EXPECT_EQ(m_player.Status(), MusicPlayer::Loading);
    EXPECT_TRUE(m_player.NeedsSong());

    m_player.PlayMusic(m_tracks.archive(), Broken, 40);
    (void)ticksToSwitch();
    EXPECT_FALSE(m_player.Update());
    EXPECT_EQ(m_player.Status(), MusicPlayer::Idle);
    EXPECT_FALSE(m_player.LastError().empty());
    EXPECT_TRUE(m_player.NeedsSong());

    m_synth->loadError = "MusicPatch.load - no such patch";
    m_player.PlayMusic(m_tracks.archive(), SongA, 40);
    (void)ticksToSwitch();
    (void)takeCalls();
    EXPECT_FALSE(m_player.Update());
    EXPECT_EQ(m_player.Status(), MusicPlayer::Idle);
    EXPECT_EQ(m_player.LastError(), "MusicPatch.load - no such patch");
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"load 22050", "stop"}));
    EXPECT_TRUE(m_player.NeedsSoundCache());
}

TEST(MusicPlayer, WithoutASynthesiserNothingHappens) {
    MusicPlayer player;
    EXPECT_FALSE(player.HasSynth());
    player.SetMusicVolume(20);
    player.FadeOutQuickly();
    player.UpdateFade();
    EXPECT_FALSE(player.Update());
    EXPECT_TRUE(player.IsBusy());
}

}  // namespace
}  // namespace mrth::tarnwick::musicplayertest
