#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LoadingTestSupport.h"
#include "WorldTestSupport.h"
#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/RankIconSprites.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleScripts.h"
#include "cachebuilder/TerrainRecord.h"
#include "gameserver/ClientPacketFields.h"
#include "packetcapture/PacketCapture.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/config/DbRowType.h"
#include "tarnwick/morvith3/config/EnumType.h"
#include "tarnwick/morvith3/config/FloorColour.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"
#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/InvType.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/config/StructType.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/interface/tests/TextFieldTestSupport.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/model/VertexStamps.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/TextStyle.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"
#include "tarnwick/morvith3/world/LoadingSpriteGroups.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/TileBuilder.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/GoldenFile.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"
#include "web/ErrorReporter.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

using worldtest::FakeState;
using worldtest::LoadingTestProvider;
using worldtest::StartList;

using Shown = std::pair<std::string, std::int32_t>;

class ClientLoadingTest : public testing::Test {
protected:
    // A 640 x 480 window, content and canvas, laid out as the program does.
    void useCanvas640x480() {
        m_client.setWindowSize(640, 480);
        m_client.setContentSize(640, 480);
        m_client.fitCanvas();
        m_client.renderContext().SetMinimumSize(640, 480);
        m_client.renderContext().SetWindowSize(640, 480);
        m_client.renderContext().ApplyLayout(0, 640, 480);
    }

    explicit ClientLoadingTest(std::vector<std::string> start = StartList({}),
                               test::SampleCache cache = test::BuildLoadingCache())
        : m_provider(std::move(cache)) {
        EXPECT_TRUE(m_client.parseStartupArguments(start));
        m_client.useArchiveProvider(&m_provider);
        m_client.setLoadingSubsystems(worldtest::MakeFakes(m_state));
    }

    // Ticks until the stage; to pass stage 40 every index not there yet arrives.
    void RunTo(std::int32_t stage) {
        for (int tick = 0; tick < 100 && m_client.loadingStage() != stage; ++tick) {
            if (m_client.loadingStage() == 40 && !m_indexesDelivered) {
                for (std::int32_t id = 0; id <= 21; ++id) {
                    Archive* archive = m_client.archive(id);
                    if (archive != nullptr && archive->groupCount() == 0)
                        m_provider.deliverIndex(id);
                }
                m_indexesDelivered = true;
            }
            Tick();
        }
        ASSERT_EQ(m_client.loadingStage(), stage);
    }
    void Tick() { m_client.updateLoading(); }
    Shown Showing() const { return {m_client.loadingText(), m_client.loadingPercent()}; }

    ErrorReporter m_reporter;
    Client m_client{m_reporter};
    LoadingTestProvider m_provider;
    FakeState m_state;
    bool m_indexesDelivered = false;
};

TEST_F(ClientLoadingTest, WalksEveryStageWithItsTextsAndPercentages) {
    // Each stage that can wait is held back for one tick.
    for (std::int32_t id = 0; id <= 21; ++id) m_provider.indexPercents[id] = 50;
    m_state.fontsLoaded = 3;
    m_state.titleReady = 1;
    m_state.texturePercent = 40;
    m_state.spritesMissing = {104};

    std::vector<Shown> shown;
    std::vector<std::pair<std::int32_t, std::string>> gameStates;
    std::int32_t previousStage = -1;
    std::int32_t previousState = m_client.gameState();
    for (int tick = 0; tick < 100 && m_client.gameState() != Client::GameStateTitleScreen; ++tick) {
        const std::int32_t stage = m_client.loadingStage();
        if (stage == previousStage) {  // waited once: let it go on
            if (stage == 40 && !m_indexesDelivered) {
                m_provider.deliverAllIndexes();
                m_indexesDelivered = true;
            }
            if (stage == 50) m_state.fontsLoaded = 6;
            if (stage == 60) m_state.titleReady = 4;
            if (stage == 80) m_state.spritesMissing.clear();
            if (stage == 100) m_state.texturePercent = 100;
        }
        previousStage = stage;
        Tick();
        if (shown.empty() || shown.back() != Showing()) shown.push_back(Showing());
        if (m_client.gameState() != previousState) {
            previousState = m_client.gameState();
            gameStates.emplace_back(previousState, m_client.loadingText());
        }
    }

    const std::vector<Shown> expected{
        {"Starting engine...", 5},
        {"Prepared scene visibility", 10},
        {"Connecting to content server", 20},
        {"Fetching content - 47%", 30},  // every index at 50 %, each weight truncated
        {"Fetching content - 99%", 30},  // archive 17's groups just requested
        {"Loaded content list", 30},
        {"Prepared sound engine", 35},
        {"Loading fonts - 50%", 40},
        {"Loaded fonts", 40},
        {"Loading title screen - 25%", 50},
        {"Loaded title screen", 50},
        {"Loading config - 19%", 60},
        {"Loaded config", 60},
        {"Loading sprites - 90%", 70},
        {"Loaded sprites", 70},
        {"Loading textures - 0%", 90},
        {"Loading textures - 40%", 90},
        {"Loaded textures", 90},
        {"Loaded wordpack", 94},
        {"Loading interfaces - 79%", 96},
        {"Loading interfaces - 96%", 96},
        {"Loading interfaces - 97%", 96},
        {"Loaded interfaces", 98},
        {"Loading world map - 10%", 100},
        {"Loaded world map", 100},
    };
    EXPECT_EQ(shown, expected);
    const std::vector<std::pair<std::int32_t, std::string>> expectedStates{
        {Client::GameStateTitleLoaded, "Loaded title screen"},
        {Client::GameStateTitleScreen, "Loaded world map"}};
    EXPECT_EQ(gameStates, expectedStates);
    EXPECT_EQ(m_client.loadingStage(), 160);

    std::vector<std::string> calls;
    std::vector<std::string> sprites;
    for (const std::string& entry : m_state.log) {
        (entry.rfind("sprite ", 0) == 0 ? sprites : calls).push_back(entry);
    }
    const std::vector<std::string> expectedCalls{"scene 4 104x104 40",
                                                 "minimap 4",
                                                 "initTables",
                                                 "player 22050 stereo 3072",
                                                 "player task",
                                                 "fontManager 8 13",
                                                 "textFonts 4",
                                                 "definitions 2 0 1 7 8 13",
                                                 "interfaceArchives 3 7 8 13",
                                                 "initVarTypeCodecs",
                                                 "initVarTypeDefaults",
                                                 "dbTableIndexCache 21",
                                                 "clientVarDefinitions",
                                                 "mapElements 2 8",
                                                 "minimapDots",
                                                 "menu 1",
                                                 "textures 9 8 128",
                                                 "brightness 0.725",
                                                 "renderer 9",
                                                 "worldMap 19 18 20"};
    EXPECT_EQ(calls, expectedCalls);
    // The music player has the synthesiser, in the root mixer before the
    // task starts.
    EXPECT_TRUE(m_client.midiSynth());
    EXPECT_TRUE(m_client.musicPlayer().HasSynth());
    EXPECT_TRUE(m_client.hasMiniMenu());  // the preferences now reach the menu
    // The menu takes the settings scripts keep in the client's flags.
    ASSERT_NE(m_client.miniMenu(), nullptr);
    EXPECT_FALSE(m_client.miniMenu()->shiftGuard());
    m_client.scriptFlags().menuShiftGuard = true;
    m_client.applyMenuSettings();
    EXPECT_TRUE(m_client.miniMenu()->shiftGuard());
    // The store was bound in stage 70, sized to the interface archive.
    EXPECT_EQ(m_client.interfaceStore().groupCount(),
              static_cast<std::int32_t>(m_client.archive(3)->groupCount()));
    EXPECT_GT(m_client.interfaceStore().groupCount(), 0);
    // Stage 0 sized the normal merge's stamp arrays.
    EXPECT_GE(VertexStamps::Instance().size(), VertexStamps::DefaultEntries);
    // Entries 3, 4, 5, 6, 8, 10 and 11 of the defaults, each loaded once;
    // 104 was missing the first time.
    const std::vector<std::string> expectedSprites{"sprite 103", "sprite 104", "sprite 105",
                                                   "sprite 106", "sprite 108", "sprite 110",
                                                   "sprite 111", "sprite 104"};
    EXPECT_EQ(sprites, expectedSprites);

    EXPECT_EQ(m_client.graphicsDefaults().m_value, 0x123456);
    EXPECT_EQ(m_client.graphicsDefaults().sprite(1), 101);
    EXPECT_EQ(m_client.graphicsDefaults().sprite(11), 111);
    EXPECT_NE(m_client.persistentClientVars(), nullptr);
    ASSERT_NE(m_client.huffmanCodec(), nullptr);
    EXPECT_TRUE(m_client.huffmanCodec()->isLoaded());
}

// Stage 120 waits for the "huffman" file, then builds the chat codec from it.
TEST_F(ClientLoadingTest, StageOneTwentyBuildsTheChatCodec) {
    m_provider.heldArchives = {10};
    RunTo(120);
    for (int tick = 0; tick < 2; ++tick) {
        Tick();
        EXPECT_EQ(Showing(), Shown("Loading wordpack - 0%", 94));
        EXPECT_EQ(m_client.huffmanCodec(), nullptr);
    }
    m_provider.heldArchives.clear();
    Tick();
    EXPECT_EQ(Showing(), Shown("Loaded wordpack", 94));
    EXPECT_EQ(m_client.loadingStage(), 130);
    HuffmanCodec* codec = m_client.huffmanCodec();
    ASSERT_NE(codec, nullptr);
    Buffer buffer(64);
    ASSERT_GT(codec->encode(buffer, "Hello there"), 1u);
    buffer.setPosition(0);
    std::string text;
    ASSERT_TRUE(codec->decode(buffer, text));
    EXPECT_EQ(text, "Hello there");
}

test::SampleCache CacheWithTable(std::vector<std::uint8_t> lengths) {
    test::LoadingCacheOptions options;
    options.huffmanLengths = std::move(lengths);
    return test::BuildLoadingCache(options);
}

// A table that is not a prefix code leaves chat without a codec; loading
// goes on.
class ClientLoadingRefusedTableTest : public ClientLoadingTest {
protected:
    ClientLoadingRefusedTableTest()
        : ClientLoadingTest(StartList({}), CacheWithTable(std::vector<std::uint8_t>(256, 1))) {}
};

TEST_F(ClientLoadingRefusedTableTest, LoadingGoesOnWithoutTheCodec) {
    RunTo(130);
    EXPECT_EQ(Showing(), Shown("Loaded wordpack", 94));
    ASSERT_NE(m_client.huffmanCodec(), nullptr);
    EXPECT_FALSE(m_client.huffmanCodec()->isLoaded());
}

TEST_F(ClientLoadingTest, OpensTheArchivesInIdOrderWithTheirFlags) {
    RunTo(40);
    struct Expected {
        std::int32_t id;
        bool discardPacked;
        bool discardUnpacked;
    };
    const Expected expected[] = {{0, false, true},  {1, false, true},  {2, true, false},
                                 {3, false, true},  {4, false, true},  {5, true, true},
                                 {6, true, true},   {7, false, true},  {8, false, true},
                                 {9, false, true},  {10, false, true}, {11, false, true},
                                 {12, false, true}, {13, true, false}, {14, false, true},
                                 {15, false, true}, {17, true, true},  {18, false, true},
                                 {19, false, true}, {20, false, true}, {21, false, true}};
    ASSERT_EQ(m_provider.openings.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& opening = m_provider.openings[i];
        SCOPED_TRACE("archive " + std::to_string(expected[i].id));
        EXPECT_EQ(opening.id, expected[i].id);
        EXPECT_EQ(opening.options.discardPacked, expected[i].discardPacked);
        EXPECT_EQ(opening.options.discardUnpacked, expected[i].discardUnpacked);
        EXPECT_TRUE(opening.options.preloadAll);
        EXPECT_EQ(opening.options.optional, expected[i].id == 21);
    }
    EXPECT_EQ(m_client.archive(16), nullptr);
}

TEST_F(ClientLoadingTest, WaitingStagesShowTheirProgressAndKeepTheirNumber) {
    RunTo(40);

    // Every index but archive 7's (at 50 %), and archive 17's groups present.
    m_provider.indexPercents[7] = 50;
    for (std::int32_t id = 0; id <= 21; ++id) {
        if (id != 7) m_provider.deliverIndex(id);
    }
    (void)m_client.archive(17)->requestAll();
    for (int tick = 0; tick < 2; ++tick) {
        Tick();
        EXPECT_EQ(Showing(), Shown("Fetching content - 72%", 30));
        EXPECT_EQ(m_client.loadingStage(), 40);
    }
    m_provider.deliverIndex(7);

    m_state.titleReady = 3;
    RunTo(60);
    for (int tick = 0; tick < 2; ++tick) {
        Tick();
        EXPECT_EQ(Showing(), Shown("Loading title screen - 75%", 50));
        EXPECT_EQ(m_client.loadingStage(), 60);
    }
    m_state.titleReady = 4;

    m_provider.heldArchives = {12};
    m_provider.groupPercents[12] = 61;
    RunTo(130);
    // Archive 3 complete (its groups requested and delivered), 12 at 60 %.
    (void)m_client.archive(3)->requestAll();
    ASSERT_EQ(m_client.archive(3)->requestAll(), CacheResult::Ready);
    ASSERT_EQ(m_client.archive(12)->percent(), 60);
    for (int tick = 0; tick < 2; ++tick) {
        Tick();
        EXPECT_EQ(Showing(), Shown("Loading interfaces - 90%", 96));
        EXPECT_EQ(m_client.loadingStage(), 130);
    }
}

// Stage 60 with the program's title services over the builder's title
// files: it asks for them and waits until all 22 are there.
TEST_F(ClientLoadingTest, StageSixtyWaitsForTheTitleAssets) {
    m_client.loadingSubsystems().titleScreen = std::make_unique<worldtest::QuietTitleScreen>();
    m_provider.heldArchives = {8};
    RunTo(60);
    for (int tick = 0; tick < 2; ++tick) {
        Tick();
        // Only the picture of the binary archive has arrived: 1 of 22.
        EXPECT_EQ(Showing(), Shown("Loading title screen - 4%", 50));
        EXPECT_EQ(m_client.loadingStage(), 60);
    }
    m_provider.heldArchives.clear();
    Tick();
    EXPECT_EQ(Showing(), Shown("Loaded title screen", 50));
    EXPECT_EQ(m_client.loadingStage(), 70);
    EXPECT_EQ(m_client.archive(8)->getGroupId("logo_speedrunning"), -1);
    EXPECT_TRUE(m_client.archive(8)->isFileReadyByName("vesks", ""));
}

// A synthesiser that plays at once whatever it is given.
class PlainSynth final : public MusicSynth {
public:
    std::int32_t GetVolume() const override { return volume; }
    void SetVolume(std::int32_t v) override { volume = v; }
    bool IsPlaying() const override { return playing; }
    void Stop() override { playing = false; }
    void SetPaused(bool) override {}
    void ClearPatches() override {}
    bool LoadInstruments(Song&, Archive&, SoundCache&, std::int32_t, ErrorStatus&) override {
        return true;
    }
    void ReleaseSampleCodes() override {}
    bool PlaySong(const Song&, bool, ErrorStatus&) override {
        playing = true;
        return true;
    }
    std::int32_t volume = 0;
    bool playing = false;
};

// Songs, jingles and the music volume through the client's music player
// over a synthesiser that plays at once, the archives of the loading cache.
class ClientMusicTest : public ClientLoadingTest {
protected:
    void SetUp() override {
        RunTo(70);
        ASSERT_NE(m_client.archive(6), nullptr);
        ASSERT_NE(m_client.archive(11), nullptr);
        m_client.musicPlayer().Init(*m_client.archive(15), *m_client.archive(14),
                                    *m_client.archive(4), synth);
    }
    // The player's fade run out: the synthesiser stopped, nothing pending.
    void settle() {
        MusicPlayer& music = m_client.musicPlayer();
        music.Stop();
        music.UpdateFade();
        ASSERT_EQ(music.Status(), MusicPlayer::Idle);
    }
    std::shared_ptr<PlainSynth> synth = std::make_shared<PlainSynth>();
};

TEST_F(ClientMusicTest, AJingleCutsTheSongAndTheSongStartsAgain) {
    MusicPlayer& music = m_client.musicPlayer();
    m_client.playSong(7);
    EXPECT_EQ(m_client.currentSongId(), 7);
    EXPECT_EQ(music.Status(), MusicPlayer::Fading);
    EXPECT_EQ(music.PendingArchive(), m_client.archive(6));
    EXPECT_EQ(music.PendingGroup(), 7);
    EXPECT_EQ(music.FadeStepNow(), MusicPlayer::FadeStep);
    EXPECT_EQ(music.PendingVolume(), 63);
    // The same song again asks for nothing.
    settle();
    m_client.playSong(7);
    EXPECT_EQ(music.Status(), MusicPlayer::Idle);

    m_client.playJingle(3, 77);
    EXPECT_TRUE(m_client.isJinglePlaying());
    EXPECT_EQ(music.PendingArchive(), m_client.archive(11));
    EXPECT_EQ(music.PendingGroup(), 3);
    EXPECT_EQ(music.FadeStepNow(), MusicPlayer::CutStep);
    // A song asked for meanwhile waits for the jingle's end; -1 does not
    // stop the jingle.
    m_client.playSong(8);
    m_client.playSong(-1);
    EXPECT_EQ(music.PendingGroup(), 3);
    m_client.playSong(8);
    m_client.updateSoundEffects();
    EXPECT_TRUE(m_client.isJinglePlaying());

    settle();
    m_client.updateSoundEffects();
    EXPECT_FALSE(m_client.isJinglePlaying());
    EXPECT_EQ(music.PendingArchive(), m_client.archive(6));
    EXPECT_EQ(music.PendingGroup(), 8);
    EXPECT_EQ(music.FadeStepNow(), MusicPlayer::CutStep);

    // Without a jingle -1 stops at once.
    settle();
    synth->playing = true;
    m_client.playSong(-1);
    EXPECT_FALSE(synth->playing);
    EXPECT_EQ(m_client.currentSongId(), -1);
}

// Volume 0 restarts the song silently (or stops when there is none); any
// other volume reaches the synthesiser, or the piece to come.
TEST_F(ClientMusicTest, TheMusicVolumeFollowsItsPreferences) {
    MusicPlayer& music = m_client.musicPlayer();
    // The preferences' change callback (bound at the client's start).
    const auto midi = [this](std::int32_t volume) {
        ASSERT_TRUE(m_client.gamePreferences()->midiVolume().set(volume, Notify::No));
        m_client.onMusicVolumeChanged();
    };
    m_client.playSong(7);
    settle();
    midi(50);
    EXPECT_EQ(synth->volume, 127);
    midi(0);
    EXPECT_EQ(music.Status(), MusicPlayer::Fading);
    EXPECT_EQ(music.PendingGroup(), 7);
    EXPECT_EQ(music.PendingVolume(), 0);
    // A new song at volume 0 is only recorded.
    settle();
    m_client.playSong(9);
    EXPECT_EQ(music.Status(), MusicPlayer::Idle);
    EXPECT_EQ(m_client.currentSongId(), 9);
    midi(25);
    EXPECT_EQ(synth->volume, 63);

    m_client.playSong(-1);
    settle();
    synth->playing = true;
    midi(0);
    EXPECT_FALSE(synth->playing);
    EXPECT_EQ(music.Status(), MusicPlayer::Fading);
    EXPECT_EQ(music.PendingArchive(), nullptr);
}

// The title loaded over the loading cache by the client's own login
// screen: its fire is the one content type 1402 draws, its song is asked
// of the music player at the title volume, and leaving fades it.
TEST_F(ClientLoadingTest, TheTitleMakesTheClientsFlameAndAsksForItsSong) {
    m_client.loadingSubsystems().titleScreen = std::make_unique<worldtest::QuietTitleScreen>();
    RunTo(70);
    EXPECT_EQ(m_client.titleFlame(), nullptr);
    ASSERT_TRUE(m_client.clientPreferences()->titleVolume().set(75, Notify::No));
    m_state.log.clear();

    LoginScreen& screen = m_client.loginScreen();
    screen.loadAssets(m_client.archive(10), m_client.archive(8), true, LoginScreen::StartState);
    ASSERT_NE(m_client.titleFlame(), nullptr);
    EXPECT_EQ(m_client.titleFlame(), screen.flame());
    // The title's track follows a fade step 2, at the title volume.
    MusicPlayer& music = m_client.musicPlayer();
    EXPECT_EQ(music.Status(), MusicPlayer::Fading);
    EXPECT_EQ(music.FadeStepNow(), MusicPlayer::FadeStep);
    EXPECT_EQ(music.PendingVolume(), 75);

    screen.unloadAssets();
    // Leaving fades it quickly, nothing to follow.
    EXPECT_EQ(music.Status(), MusicPlayer::Fading);
    EXPECT_EQ(music.PendingVolume(), 0);
    // The fire stays, reset, until the next load replaces it.
    EXPECT_EQ(m_client.titleFlame(), screen.flame());
}

// Stage 80 with the program's sprite loads over the builder's sprite files:
// the seven default sprites come from archive 8 and are kept.
// Stage 0 makes the client's scene; the sample squares of the maps archive,
// decoded and built with the loaded floor definitions, reach it.
TEST_F(ClientLoadingTest, SampleSquaresBuildIntoTheClientsScene) {
    EXPECT_EQ(m_client.scene(), nullptr);
    m_client.loadingSubsystems().definitions = std::make_unique<ConfigDefinitionServices>();
    RunTo(130);
    Scene* scene = m_client.scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->planes(), 4);
    EXPECT_EQ(scene->width(), 104);
    EXPECT_EQ(scene->height(), 104);

    Archive& maps = *m_client.archive(5);
    (void)maps.requestAll();
    ASSERT_EQ(maps.requestAll(), CacheResult::Ready);
    auto file = [&maps](const char* name) {
        std::shared_ptr<Buffer> out;
        const std::int32_t group = maps.getGroupId(name);
        EXPECT_GE(group, 0) << name;
        EXPECT_EQ(maps.getFile(out, group, 0, nullptr, true), CacheResult::Ready) << name;
        return std::vector<std::uint8_t>(out->data(), out->data() + out->readableEnd());
    };
    resetTerrainGrids();
    for (CollisionMap& map : m_client.collisionMaps()) map.reset();
    const std::int32_t origins[3][2] = {{0, 0}, {0, 64}, {64, 0}};
    const char* names[3] = {"m50_50", "m50_51", "m51_50"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(decodeTerrainSquare(file(names[i]), origins[i][0], origins[i][1], 3152, 3152,
                                        m_client.collisionMaps()));
    }
    ASSERT_TRUE(decodeEnvironment(file("e50_50"), 0, 0));
    EXPECT_EQ(maps.getGroupId("e51_50"), -1);
    scene->clear();
    buildTiles(*scene, m_client.collisionMaps(), ConfigFloorDefinitions{}, nullptr);

    std::size_t floors = 0;
    for (int i = 0; i < 3; ++i) {
        const test::TerrainSquare square =
            test::SampleTerrainSquare(5050 + static_cast<std::uint64_t>(i));
        for (std::int32_t p = 0; p < 4; ++p) {
            for (std::int32_t sx = 0; sx < 64; ++sx) {
                for (std::int32_t sy = 0; sy < 64; ++sy) {
                    const std::int32_t x = origins[i][0] + sx;
                    const std::int32_t y = origins[i][1] + sy;
                    // Bridges move their column down a plane.
                    if (x < 1 || x > 102 || y < 1 || y > 102 || isBridge(1, x, y)) continue;
                    const test::TerrainTile& tile = square.at(p, sx, sy);
                    // Every id below the table's size has a record; 5 is past it.
                    const bool underlay = tile.underlay >= 1 && tile.underlay <= 4;
                    const bool overlay = tile.overlay >= 1 && tile.overlay <= 3;
                    const std::shared_ptr<SceneTile> built = scene->getTile(p, x, y);
                    if (!underlay && !overlay) {
                        ASSERT_TRUE(built == nullptr || (!built->paint && !built->shapedFloor));
                        continue;
                    }
                    ASSERT_NE(built, nullptr) << p << " " << x << " " << y;
                    if (overlay && tile.overlayShape > 0) {
                        ASSERT_NE(built->shapedFloor, nullptr);
                        // Vertices 0 and 2 are the SW and NE corners.
                        const TileModel& floor = *built->shapedFloor;
                        ASSERT_EQ(floor.m_shape, tile.overlayShape + 1);
                        ASSERT_EQ(floor.m_rotation, tile.overlayRotation);
                        ASSERT_EQ(floor.m_vertexHeight[0], getTileHeight(p, x, y));
                        ASSERT_EQ(floor.m_vertexHeight[2], getTileHeight(p, x + 1, y + 1));
                    } else {
                        ASSERT_NE(built->paint, nullptr);
                        if (!overlay) {
                            ASSERT_NE(built->paint->colours[0], HiddenFloorColour);
                        }
                    }
                    if (tile.height && p == 0) {
                        ASSERT_EQ(getTileHeight(0, x, y),
                                  *tile.height == 1 ? 0 : -8 * *tile.height);
                    }
                    ++floors;
                }
            }
        }
    }
    EXPECT_GT(floors, 5000u);
    EXPECT_EQ(environmentValues().get(2, 10, 10), 3);
}

TEST_F(ClientLoadingTest, StageEightyLoadsTheDefaultSpritesFromTheSpriteArchive) {
    auto fonts = std::make_unique<FontServices>();
    const FontServices& loaded = *fonts;
    m_client.loadingSubsystems().fonts = std::move(fonts);
    RunTo(90);
    for (const std::int32_t id : {103, 104, 105, 106, 108, 110, 111}) {
        SCOPED_TRACE(id);
        const std::shared_ptr<Sprite> sprite = loaded.sprite(id);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->m_width, 4 + id % 3);
        EXPECT_EQ(sprite->m_height, 3);
        EXPECT_EQ(sprite->m_xOffset, 1);
        EXPECT_EQ(sprite->m_fullWidth, sprite->m_width + 1);
        EXPECT_EQ(sprite->pixel(0, 0) >> 24, 0xFFu);
    }
    EXPECT_EQ(loaded.sprite(101), nullptr);  // not one of the seven
}

test::SampleCache CacheWithRankIcons() {
    test::LoadingCacheOptions options;
    options.withRankIcons = true;
    return test::BuildLoadingCache(options);
}

// Stage 80 over a sprite archive with the rank icons' group: the program's
// font services make its images the icon table of the "img=" tag.
class ClientLoadingRankIconTest : public ClientLoadingTest {
protected:
    ClientLoadingRankIconTest() : ClientLoadingTest(StartList({}), CacheWithRankIcons()) {}

    std::int32_t IconGroup() const {
        return m_client.archive(8)->getGroupId(LoadingSpriteGroups::RankIcons);
    }
};

TEST_F(ClientLoadingRankIconTest, StageEightySetsTheIconTableFromTheGroup) {
    m_client.loadingSubsystems().fonts = std::make_unique<FontServices>();
    const auto log = test::CapturedLog::Attach();
    RunTo(90);
    test::CapturedLog::Detach(log);
    EXPECT_EQ(log->Count("Rank icons: 4"), 1u);

    const test::SpriteArchiveLayout art = test::RankIconSprites();
    ASSERT_EQ(ModIconTable::count(), static_cast<std::int32_t>(test::RankIconCount));
    ASSERT_EQ(ModIconTable::icon(4), nullptr);
    // Icon 1, the gold crown, pixel for pixel.
    const IndexedSprite* icon = ModIconTable::icon(1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->m_fullWidth, static_cast<std::int32_t>(test::RankIconFullWidth));
    EXPECT_EQ(icon->m_fullHeight, static_cast<std::int32_t>(test::RankIconSide));
    ASSERT_EQ(icon->m_width, static_cast<std::int32_t>(test::RankIconSide));
    ASSERT_EQ(icon->m_height, static_cast<std::int32_t>(test::RankIconSide));
    const test::SpriteArchiveImageSpec& drawn = art.images[1];
    ASSERT_EQ(icon->m_indices, drawn.indices);
    for (std::size_t i = 0; i < drawn.indices.size(); ++i) {
        const std::uint8_t index = drawn.indices[i];
        if (index == 0) continue;
        ASSERT_EQ(icon->m_palette[index] & 0xFFFFFFu, art.palette[index - 1u]) << i;
    }
}

// Until the group arrives the stage waits, with every other sprite ready.
TEST_F(ClientLoadingRankIconTest, StageEightyWaitsForTheGroupToArrive) {
    m_client.loadingSubsystems().fonts = std::make_unique<FontServices>();
    RunTo(80);
    m_provider.heldGroups.emplace(8, IconGroup());
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_EQ(m_client.loadingStage(), 80);
    EXPECT_EQ(Showing(), Shown("Loading sprites - 100%", 70));
    EXPECT_EQ(ModIconTable::count(), 0);
    m_provider.heldGroups.clear();
    Tick();
    EXPECT_EQ(m_client.loadingStage(), 90);
    EXPECT_EQ(ModIconTable::count(), static_cast<std::int32_t>(test::RankIconCount));
}

// Without the group the table stays empty, one line says so, and loading
// goes on.
TEST_F(ClientLoadingTest, StageEightyGoesOnWithoutTheRankIconGroup) {
    m_client.loadingSubsystems().fonts = std::make_unique<FontServices>();
    const auto log = test::CapturedLog::Attach();
    RunTo(90);
    test::CapturedLog::Detach(log);
    EXPECT_EQ(ModIconTable::count(), 0);
    EXPECT_EQ(log->Count("Rank icons: no group \"rank_icons\" in the sprite archive"), 1u);
    EXPECT_EQ(log->Count("Rank icons"), 1u);
}

// A group that arrives damaged is given up on, with its line.
class ClientLoadingDamagedRankIconTest : public ClientLoadingTest {
protected:
    ClientLoadingDamagedRankIconTest() : ClientLoadingTest(StartList({}), DamagedIcons()) {}

    static test::SampleCache DamagedIcons() {
        test::SampleCache cache = CacheWithRankIcons();
        for (test::SampleArchive& archive : cache.archives) {
            if (archive.id != 8) continue;
            // The last group of the sprite archive: a container that
            // claims more bytes than it holds.
            archive.groups.rbegin()->second = {0, 0, 0, 0x7F, 0xFF, 1, 2, 3};
        }
        return cache;
    }
};

TEST_F(ClientLoadingDamagedRankIconTest, StageEightyGivesUpOnAGroupThatDoesNotDecode) {
    m_client.loadingSubsystems().fonts = std::make_unique<FontServices>();
    const auto log = test::CapturedLog::Attach();
    RunTo(90);
    test::CapturedLog::Detach(log);
    EXPECT_EQ(ModIconTable::count(), 0);
    EXPECT_EQ(log->Count("Rank icons: group \"rank_icons\" does not decode"), 1u);
}

// The table goes with the font services that set it.
TEST_F(ClientLoadingRankIconTest, TheIconTableGoesWithTheFontServices) {
    m_client.loadingSubsystems().fonts = std::make_unique<FontServices>();
    RunTo(90);
    EXPECT_EQ(ModIconTable::count(), static_cast<std::int32_t>(test::RankIconCount));
    m_client.loadingSubsystems().fonts.reset();
    EXPECT_EQ(ModIconTable::count(), 0);
    m_client.loadingSubsystems().fonts = std::make_unique<FontServices>();
}

// Stages 45 and 50 with the program's fonts over the builder's fonts: the
// manager loads ids 0 to 5 by name from archives 8 and 13, and 0 to 3
// become the text fonts.
TEST_F(ClientLoadingTest, StageFiftyLoadsTheSixFontsFromTheArchives) {
    auto fonts = std::make_unique<FontServices>();
    const FontServices& loaded = *fonts;
    m_client.loadingSubsystems().fonts = std::move(fonts);
    RunTo(60);
    const std::int32_t bases[] = {6, 6, 6, 12, 12, 18};
    for (std::int32_t id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        const std::shared_ptr<const Font> font = loaded.font(id);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->base(), bases[id]);
        EXPECT_EQ(font->hasKerning(), id % 2 == 1);  // odd ids: long-form metrics
        if (id < 4) {
            EXPECT_EQ(loaded.textFont(static_cast<std::size_t>(id)), font);
        }
    }
    EXPECT_EQ(loaded.textFont(0)->stringWidth("abc"), 12);
    // Font 1 stands in for a font whose file is still coming.
    EXPECT_EQ(m_client.standardFont(), loaded.font(1));
}

// With the fonts loaded, stage 70 gives the item icons font 0 for their
// amounts and labels.
TEST_F(ClientLoadingTest, StageSeventyGivesTheItemIconsTheirFont) {
    auto fonts = std::make_unique<FontServices>();
    const FontServices& loaded = *fonts;
    m_client.loadingSubsystems().fonts = std::move(fonts);
    m_client.loadingSubsystems().definitions = std::make_unique<ConfigDefinitionServices>();
    RunTo(80);
    ASSERT_NE(loaded.font(0), nullptr);
    EXPECT_EQ(itemIconFont(), loaded.font(0));
}

// Stage 70 with the program's definitions over the builder's sample
// definitions: the persistent flags reach the client variables, and the
// sample variable bits read the bits set in the varps.
TEST_F(ClientLoadingTest, StageSeventyHandsTheConfigArchiveToTheDefinitions) {
    EXPECT_NE(dynamic_cast<ConfigDefinitionServices*>(LoadingSubsystems().definitions.get()),
              nullptr);
    m_client.loadingSubsystems().definitions = std::make_unique<ConfigDefinitionServices>();
    RunTo(80);

    PersistentClientVars* vars = m_client.persistentClientVars();
    ASSERT_NE(vars, nullptr);
    const test::SampleDefinitions& samples = test::SampleConfigDefinitions();
    // A login drops what is not persistent: variables 1 and 4 stay.
    for (const auto& [id, record] : samples.varClients) vars->setInt(id, 100 + id);
    vars->resetTransient();
    for (const auto& [id, record] : samples.varClients)
        EXPECT_EQ(vars->getInt(id), record.persistent ? 100 + id : -1) << id;
    const auto lists = static_cast<std::int32_t>(samples.varClientStrings.size());
    EXPECT_NE(vars->getList(lists - 1), nullptr);
    EXPECT_EQ(vars->getList(lists), nullptr);
    EXPECT_EQ(vars->transientTexts().size(), samples.transientTexts);

    // Varbits 0, 1 and 2 share varp 1 (bits 0..3, 4, 5..12).
    varps()[1] = 0x1A3;
    EXPECT_EQ(getVarbit(0), 3);
    EXPECT_EQ(getVarbit(1), 0);
    EXPECT_EQ(getVarbit(2), 0xD);
    EXPECT_EQ(varpCount(), 10);
    EXPECT_EQ(getVarPlayerType(3)->m_clientCode, 17);
    varps().fill(0);

    // Locations and sequences read the config archive; their models and
    // animations the model (7), frame (0) and skeleton (1) archives.
    EXPECT_EQ(getLocType(0)->m_name, "Wall");
    EXPECT_EQ(getSeqType(0)->m_frameIds, (std::vector<std::int32_t>{0x10003, 0x10004}));
    EXPECT_EQ(locModels().m_archive, m_client.archive(7));
    EXPECT_EQ(animationCaches().m_frames, m_client.archive(0));
    EXPECT_EQ(animationCaches().m_skeletons, m_client.archive(1));
    // Characters and objects: the objects know the client's members flag
    // and how many ids group 10 lists.
    EXPECT_EQ(getNpcType(0)->m_name, "Guard");
    EXPECT_EQ(npcModels().m_archive, m_client.archive(7));
    EXPECT_EQ(objModels().m_archive, m_client.archive(7));
    EXPECT_EQ(membersWorld(), m_client.members());
    EXPECT_EQ(objTypeCount(),
              static_cast<std::int32_t>(test::SampleConfigDefinitions().objTypes.size()));
    EXPECT_EQ(getObjType(5)->m_name, "Sword");

    // Floors: every id of the sample groups has a record with its colours
    // converted; world-map elements: one record per file slot of group 35.
    ASSERT_EQ(floorUnderlayTable().size(), samples.underlays.rbegin()->first + 1u);
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(floorUnderlayTable().size()); ++id) {
        const auto found = samples.underlays.find(id);
        const std::int32_t rgb =
            found == samples.underlays.end() ? 0 : found->second.rgb.value_or(0);
        const UnderlayHsl expected = underlayHslOf(rgb);
        const FloorUnderlayType* underlay = getFloorUnderlayType(id);
        ASSERT_NE(underlay, nullptr) << id;
        EXPECT_EQ(underlay->m_rgb, rgb);
        EXPECT_EQ(underlay->m_hue, expected.hue);
        EXPECT_EQ(underlay->m_lightness, expected.lightness);
        EXPECT_EQ(underlay->m_hueMultiplier, expected.hueMultiplier);
    }
    ASSERT_EQ(floorOverlayTable().size(), samples.overlays.size());
    for (const auto& [id, record] : samples.overlays) {
        const FloorOverlayType* overlay = getFloorOverlayType(id);
        ASSERT_NE(overlay, nullptr) << id;
        EXPECT_EQ(overlay->m_hue,
                  overlayHslOf(static_cast<std::int32_t>(record.rgb.value_or(0))).hue);
        EXPECT_EQ(overlay->m_secondaryRgb,
                  record.secondaryRgb ? static_cast<std::int32_t>(*record.secondaryRgb) : -1);
        if (record.secondaryRgb) {
            EXPECT_EQ(overlay->m_secondaryLightness,
                      overlayHslOf(static_cast<std::int32_t>(*record.secondaryRgb)).lightness);
        }
    }
    EXPECT_EQ(mapElementCount(), samples.mapElements.rbegin()->first + 1);
    EXPECT_EQ(getMapElementType(0)->m_name, "Bank");
    EXPECT_EQ(getMapElementType(1)->m_offsetX, -2);
    // Enums, inventories and structs read the config archive.
    EXPECT_EQ(getEnumType(0)->lookup('i', 's', 7).Text(), "seven");
    EXPECT_EQ(getEnumType(1)->lookup('i', 'i', 30).Integer(), -1);
    EXPECT_EQ(getInvType(1)->m_size, 500u);
    EXPECT_EQ(getStructType(0)->getStringParam(1, ""), "struct text");

    // The value types are registered and the sample table's rows are found
    // through its indexes in archive 21.
    EXPECT_EQ(valueTypeCount(), 125u);
    EXPECT_EQ(findValueType(36)->m_codec, stringCodec());
    DbTableIndexCache* indexes = m_client.dbTableIndexCache();
    ASSERT_NE(indexes, nullptr);
    const auto table = indexes->getTableIndex(test::SampleDbTable);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->find(TypedValue(0), 0), (std::vector<std::int32_t>{0, 1, 2, 3}));
    const auto names = indexes->getColumnIndex(test::SampleDbTable << 12 | 1 << 4);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->find(TypedValue(std::string_view("ash")), 0),
              (std::vector<std::int32_t>{0, 3}));
    // Row 3 has no column 2: the table's default tuple (5, 6).
    const auto field = resolveDbField(getDbRowType(3), 2);
    ASSERT_EQ(field->size(), 2u);
    EXPECT_EQ(*(*field)[0].intValue(), 5);
    EXPECT_EQ(*(*field)[1].longValue(), 6);
    EXPECT_EQ(*resolveDbField(getDbRowType(1), 2)->at(1).longValue(), std::int64_t{1} << 40);

    // Typed-variable packets read their values by the builder's definitions.
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{0, 1, 0, 0, 0, 5}, std::vector<std::uint8_t>{0, 2, 'a', 0}}) {
        Buffer body(bytes.size());
        body.appendBytes(bytes.data(), bytes.size());
        body.setPosition(0);
        (void)m_client.handleServerPacket(75, body);
        EXPECT_FALSE(body.hasOverrun());
    }
    ASSERT_NE(m_client.typedVars(), nullptr);
    EXPECT_EQ(m_client.typedVars()->readInt(1), 5);
    EXPECT_EQ(m_client.serverVars().at(2).Text(), "a");

    // Kits and spot animations build from the model archive; hitsplats and
    // health bars load sprites (8) and fonts (13).
    EXPECT_EQ(getIdentKitType(1)->m_models, (std::vector<std::int32_t>{502, 503}));
    EXPECT_EQ(identKitCount(), static_cast<std::int32_t>(samples.identKits.size()));
    EXPECT_EQ(getSpotAnimType(0)->m_modelId, 600);
    EXPECT_EQ(spotAnimModels().m_archive, m_client.archive(7));
    EXPECT_EQ(getHitsplatType(2)->m_text, "%1/%1");
    EXPECT_EQ(hitsplatGraphics().m_spriteArchive, m_client.archive(8));
    EXPECT_EQ(hitsplatGraphics().m_fontArchive, m_client.archive(13));
    EXPECT_EQ(getHealthBarType(0)->m_width, 40);
    EXPECT_EQ(healthBarSprites().m_archive, m_client.archive(8));

    m_client.stop();
    EXPECT_EQ(m_client.dbTableIndexCache(), nullptr);
    m_client.shutdown();
    EXPECT_EQ(intCodec(), nullptr);
    EXPECT_EQ(valueTypeCount(), 0u);
}

// Stop frees the index cache; shutdown tears down the codecs, then the
// value types.
TEST_F(ClientLoadingTest, ShutdownTearsDownTheCodecsThenTheValueTypes) {
    RunTo(80);
    EXPECT_NE(m_client.dbTableIndexCache(), nullptr);
    m_client.stop();
    EXPECT_EQ(m_client.dbTableIndexCache(), nullptr);
    m_state.log.clear();
    m_client.shutdown();
    const std::vector<std::string> expected{"destroyVarTypeCodecs", "destroyVarTypeDefaults"};
    EXPECT_EQ(m_state.log, expected);
}

TEST_F(ClientLoadingTest, ABrightnessChangeEmptiesTheItemIcons) {
    const auto keep = [] {
        (void)itemIconCache().insert(std::make_shared<Sprite>(ItemIconWidth, ItemIconHeight),
                                     ItemIconKey{1, 1, 0, ""});
    };
    keep();
    ASSERT_TRUE(m_client.clientPreferences()->brightness().set(80, Notify::No));
    m_client.applyBrightness();
    EXPECT_EQ(itemIconCache().size(), 0u);
    EXPECT_EQ(m_state.log.back(), "brightness 0.600");
    EXPECT_FLOAT_EQ(m_client.renderContext().GetBrightness(), 0.6f);
    // The same brightness again changes nothing.
    keep();
    m_client.applyBrightness();
    EXPECT_EQ(itemIconCache().size(), 1u);
    // Nor does one the render context holds already, wherever it came from.
    ASSERT_TRUE(m_client.clientPreferences()->brightness().set(60, Notify::No));
    m_client.renderContext().SetBrightness(m_client.clientPreferences()->brightnessExponent());
    m_state.log.clear();
    m_client.applyBrightness();
    EXPECT_EQ(itemIconCache().size(), 1u);
    EXPECT_TRUE(m_state.log.empty());
    clearItemIcons();
}

// Stage 0 makes the whole scene with the preference's draw distance, and
// the preference reaches the scene from then on.
TEST_F(ClientLoadingTest, TheSceneTakesTheDrawDistancePreference) {
    ASSERT_TRUE(m_client.clientPreferences()->drawDistance().set(70, Notify::No));
    Scene::setDrawDistance(25);
    EXPECT_FALSE(m_client.hasScene());
    RunTo(20);
    ASSERT_TRUE(m_client.hasScene());
    Scene& scene = *m_client.scene();
    EXPECT_EQ(scene.planes() * scene.width() * scene.height(), 4 * 104 * 104);
    EXPECT_EQ(Scene::drawDistance(), 70);
    // As the shell binds them at start.
    m_client.clientPreferences()->bindCallbacks(m_client);
    ASSERT_TRUE(m_client.clientPreferences()->drawDistance().set(33, Notify::Yes));
    EXPECT_EQ(Scene::drawDistance(), 33);
    // The callback reads the preference, kept within its range.
    m_client.clientPreferences()->findBinding(14)->setInt(200);
    EXPECT_EQ(Scene::drawDistance(), 90);
}

// Archive 21 missing from the master index counts as complete.
TEST_F(ClientLoadingTest, OptionalArchiveMissingFromTheMasterIndexDoesNotHoldStageForty) {
    RunTo(40);
    m_client.archive(21)->setProtocol(Archive::MissingFromMaster);
    for (std::int32_t id = 0; id <= 20; ++id) m_provider.deliverIndex(id);
    (void)m_client.archive(17)->requestAll();
    Tick();
    EXPECT_EQ(Showing(), Shown("Loaded content list", 30));
    EXPECT_EQ(m_client.loadingStage(), 45);
}

// Archive 12 is read whole by stage 130; its scripts then run by id and by
// trigger key.
TEST_F(ClientLoadingTest, ScriptsOfTheScriptsArchiveRunByIdAndByTrigger) {
    RunTo(160);
    ASSERT_NE(m_client.getScriptArchive(), nullptr);
    ScriptEvent event;
    event.args.emplace_back(test::SampleCallerScript);
    m_client.runScriptEvent(event);
    ScriptVM& vm = m_client.scriptVM();
    EXPECT_EQ(vm.status.Code(), 0);
    EXPECT_EQ(std::vector<std::int32_t>(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize),
              (std::vector<std::int32_t>{22, 20}));
    EXPECT_EQ(std::vector<std::string>(vm.stringStack.begin(),
                                       vm.stringStack.begin() + vm.stringStackSize),
              (std::vector<std::string>{"left+right", "done"}));

    EXPECT_TRUE(m_client.runTriggerScript(41, -1, -1));
    EXPECT_EQ(vm.intStackSize, 1);
    EXPECT_EQ(vm.intStack[0], 41);
    EXPECT_TRUE(m_client.runTriggerScript(73, 5, 2));
    EXPECT_EQ(vm.intStackSize, 2);
    EXPECT_EQ(vm.intStack[0], 73);
    EXPECT_FALSE(m_client.runTriggerScript(74, 5, 2));
}

// The sample database script reads the builder's table through the loaded
// index archive with the client's own op groups.
TEST_F(ClientLoadingTest, SampleScriptReadsTheSampleDatabase) {
    m_client.loadingSubsystems().definitions = std::make_unique<ConfigDefinitionServices>();
    RunTo(160);
    ScriptEvent event;
    event.args.emplace_back(test::SampleDatabaseScript);
    m_client.runScriptEvent(event);
    ScriptVM& vm = m_client.scriptVM();
    EXPECT_EQ(vm.status.Code(), 0);
    EXPECT_EQ(std::vector<std::int32_t>(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize),
              (std::vector<std::int32_t>{4, 2, 0, 3, 1}));
    EXPECT_EQ(std::vector<std::string>(vm.stringStack.begin(),
                                       vm.stringStack.begin() + vm.stringStackSize),
              (std::vector<std::string>{"ash", "42"}));
    m_client.shutdown();
}

// The sample interface's on-load script builds two dynamic children of its
// root with the client's component ops.
TEST_F(ClientLoadingTest, SampleInterfaceOnLoadBuildsItsDynamicChildren) {
    RunTo(160);
    m_client.runInterfaceOnLoadScripts(0);
    EXPECT_EQ(m_client.scriptVM().status.Code(), 0) << m_client.scriptVM().status.Message();
    const ComponentHandle& root = m_client.getComponent(0);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 3u);
    const Component& label = *root->children[0];
    const Component& box = *root->children[1];
    const Component& field = *root->children[test::SampleFieldChild];
    ASSERT_TRUE(field.textField);
    EXPECT_EQ(std::make_tuple(field.type, field.fontId, field.rawX, field.rawY,
                              field.textField->focusable),
              std::make_tuple(Component::TypeTextField, test::SampleTextFontGroup,
                              test::SampleFieldX, test::SampleFieldY, true));
    EXPECT_EQ(std::make_tuple(label.type, label.text, label.fontId, label.rawX, label.rawWidth),
              std::make_tuple(Component::TypeText, std::string("Built by a script"),
                              test::SampleTextFontGroup, 8, 200));
    EXPECT_EQ(std::make_tuple(box.type, box.filled, box.colour, box.rawY, box.options),
              std::make_tuple(Component::TypeRectangle, true, 0x3366ff, 80,
                              std::vector<std::string>{"Select"}));
}

// The sample interface as the server opens it, over the builder's cache and
// the client's own VM: a click on its button runs the assembled onClick
// script, which writes the status text, and the item dragged onto the drop
// target sends the drop packet with both components.
TEST_F(ClientLoadingTest, SampleInterfaceButtonWritesTextAndTheItemDrops) {
    RunTo(160);
    auto capture = std::make_unique<test::PacketCapture>();
    const test::PacketCapture& packets = *capture;
    m_client.setStateServices(std::move(capture));
    useCanvas640x480();
    input::TouchGestureHandler& gestures = m_client.gestureHandler();
    gestures.init();
    m_client.setRootInterfaceFromServer(0);
    m_client.resizeRootInterface(false, true);

    const ComponentHandle& status = m_client.getComponent(test::SampleStatusFile);
    const ComponentHandle& item = m_client.getComponent(test::SampleDraggedFile);
    const ComponentHandle& drop = m_client.getComponent(test::SampleDropTargetFile);
    ASSERT_TRUE(status && item && drop);
    EXPECT_EQ(status->text, "Not pressed");
    const std::uint64_t timeMs = 1000;
    const auto cycle = [&](const std::function<void()>& input) {
        gestures.beginTick();
        input();
        m_client.runInterfaceSteps();
    };
    const auto idle = [] {};

    // The button sits at (360, 10).
    cycle([&] { gestures.mouseMoved(370, 15, timeMs); });
    cycle([&] { gestures.pointerPressed(0, 1, 370, 15, timeMs); });
    cycle([&] { gestures.pointerReleased(0, 1, 370, 15, timeMs); });
    EXPECT_EQ(m_client.scriptVM().status.Code(), 0) << m_client.scriptVM().status.Message();
    EXPECT_EQ(status->text, "Pressed");
    EXPECT_TRUE(packets.packets().empty());

    // The item at (360, 60) onto the target at (420, 60), past its dead time.
    cycle([&] { gestures.mouseMoved(365, 65, timeMs); });
    cycle([&] { gestures.pointerPressed(0, 1, 365, 65, timeMs); });
    ASSERT_EQ(m_client.interfaceDrag().dragged.get(), item.get());
    cycle([&] { gestures.pointerDragged(0, 430, 70, timeMs); });
    for (int i = 0; i < 6; ++i) cycle(idle);
    ASSERT_TRUE(m_client.interfaceDrag().started);
    EXPECT_EQ(m_client.interfaceDrag().dropTarget.get(), drop.get());
    cycle([&] { gestures.pointerReleased(0, 1, 430, 70, timeMs); });
    EXPECT_FALSE(m_client.isDraggingComponent());

    ASSERT_EQ(packets.packets().size(), 1u);
    const test::PacketCapture::Packet& sent = packets.packets()[0];
    ASSERT_EQ(sent.type, Client::DropPacket);
    const test::DecodedClientPacket decoded = test::DecodeClientPacket(sent.type, sent.payload);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.number("dropComp"), test::SampleDropTargetFile);
    EXPECT_EQ(decoded.number("draggedComp"), test::SampleDraggedFile);
    EXPECT_EQ(decoded.number("dropChild"), 0xFFFF);
    EXPECT_EQ(decoded.number("draggedChild"), 0xFFFF);
    EXPECT_EQ(decoded.number("dropObject"), 0xFFFF);
    EXPECT_EQ(decoded.number("draggedObject"), 0xFFFF);
}

// The sample interface's script-made text field as a player uses it: a
// press focuses it, typed letters go in, a paste brings "é€" from the
// clipboard, Shift+Left twice selects it, Ctrl+C copies it as UTF-8 and
// Ctrl+V at the end pastes it again.
TEST_F(ClientLoadingTest, SampleScriptMadeFieldTakesTypingAndTheClipboard) {
    RunTo(160);
    useCanvas640x480();
    input::TouchGestureHandler& gestures = m_client.gestureHandler();
    gestures.init();
    textfieldtest::MemoryClipboard clipboard;
    m_client.setTextClipboard(&clipboard);
    m_client.setRootInterfaceFromServer(0);
    m_client.resizeRootInterface(false, true);
    const ComponentHandle& root = m_client.getComponent(0);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 3u);
    const ComponentHandle field = root->children[test::SampleFieldChild];
    ASSERT_TRUE(field && field->textField);
    EXPECT_EQ(std::make_tuple(field->x, field->y, field->width, field->height),
              std::make_tuple(test::SampleFieldX, test::SampleFieldY, 200, 16));

    const std::uint64_t timeMs = 1000;
    const auto cycle = [&](const std::function<void()>& input) {
        gestures.beginTick();
        input();
        m_client.runInterfaceSteps();
    };
    const std::int32_t x = test::SampleFieldX + 20;
    const std::int32_t y = test::SampleFieldY + 8;
    cycle([&] { gestures.mouseMoved(x, y, timeMs); });
    cycle([&] { gestures.pointerPressed(0, 1, x, y, timeMs); });
    cycle([&] { gestures.pointerReleased(0, 1, x, y, timeMs); });
    TextInputFocus& focus = m_client.textInputFocus();
    ASSERT_EQ(focus.focusedComponent(), field);

    const auto press = [&](std::int32_t code) { (void)focus.keyPressed(code, timeMs); };
    const auto release = [&](std::int32_t code) { (void)focus.keyReleased(code, timeMs); };
    const auto ctrl = [&](std::int32_t code) {
        press(TextInputFocus::KeyCtrl);
        press(code);
        release(TextInputFocus::KeyCtrl);
    };
    for (const char c : std::string("ab"))
        (void)focus.keyTyped(static_cast<std::uint8_t>(c), timeMs);
    clipboard.contents = "\xC3\xA9\xE2\x82\xAC";  // "é€" in UTF-8
    ctrl(TextInputFocus::KeyV);
    EXPECT_EQ(field->textField->textUtf8(), "ab\xC3\xA9\xE2\x82\xAC");

    clipboard.contents.clear();
    press(TextInputFocus::KeyShift);
    press(TextInputFocus::KeyLeft);
    press(TextInputFocus::KeyLeft);
    release(TextInputFocus::KeyShift);
    ctrl(TextInputFocus::KeyC);
    EXPECT_EQ(clipboard.contents, "\xC3\xA9\xE2\x82\xAC");
    press(TextInputFocus::KeyEnd);
    ctrl(TextInputFocus::KeyV);
    EXPECT_EQ(field->textField->textUtf8(), "ab\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC");
    m_client.setTextClipboard(nullptr);
}

// The sample interface drawn once its on-load script has built its
// children (a text, a rectangle and a text field), laid out on a 640 x 480
// canvas, against its golden image. After an intended change, rewrite it
// with MRTH_UPDATE_GOLDEN=1 in the environment.
TEST_F(ClientLoadingTest, SampleScriptBuiltInterfaceEqualsItsGoldenImage) {
    RunTo(160);
    FramePresenter presenter;
    presenter.shutdown();
    m_client.setFramePresenter(presenter);
    useCanvas640x480();
    m_client.setRootInterfaceFromServer(0);
    m_client.resizeRootInterface(false, true);
    ASSERT_EQ(m_client.getComponent(0)->children.size(), 3u);
    // One cycle's walk gives the field its font, as before the first frame.
    m_client.gestureHandler().init();
    m_client.runInterfaceSteps();
    m_client.drawInterfaceFrame();

    const PixToolkit& toolkit = m_client.renderContext().GetPixToolkit();
    const std::int32_t width = toolkit.Width();
    const std::int32_t height = toolkit.Height();
    ASSERT_GE(width, 512);
    ASSERT_GE(height, 334);
    const std::vector<std::uint32_t> frame(toolkit.Raster().begin(), toolkit.Raster().end());
    const std::vector<std::uint8_t> png = test::ArgbPng(width, height, frame);
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/world/tests/golden/sample-interface.png";
    const std::string golden = test::GoldenText(path, std::string(png.begin(), png.end()));
    ASSERT_FALSE(golden.empty()) << path;
    const std::vector<std::uint32_t> expected =
        test::PngArgb(std::vector<std::uint8_t>(golden.begin(), golden.end()), width, height);
    ASSERT_EQ(expected.size(), frame.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != expected[i] && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % static_cast<std::size_t>(width) << ", "
                          << i / static_cast<std::size_t>(width) << ") " << std::hex << frame[i]
                          << " where the golden has " << expected[i];
        }
    }
    EXPECT_EQ(differing, 0u);
    // The script's rectangle, and its field's hint in the hint colour.
    const auto at = [&](std::int32_t px, std::int32_t py) {
        return frame[static_cast<std::size_t>(py * width + px)] & 0xFFFFFF;
    };
    EXPECT_EQ(at(10, 82), 0x3366FFu);
    bool hintShown = false;
    for (std::int32_t py = test::SampleFieldY; py < test::SampleFieldY + 16; ++py)
        for (std::int32_t px = test::SampleFieldX; px < test::SampleFieldX + 200; ++px)
            hintShown |= at(px, py) == 0x808080u;
    EXPECT_TRUE(hintShown);
}

}  // namespace
}  // namespace mrth::tarnwick
