/*
 * Lets a test run the loading stages step by step without disk, network or sound. The provider
 * answers requests from a sample cache and pushes index and group data into the archives it has
 * opened, while holds and percentages let the test stall a stage at a chosen point. The fakes
 * share one FakeState by reference: it supplies their answers and collects their log, so the order
 * of calls across different services can be checked. Some fakes also pass the call on to the base
 * class, so the real object is built as well as logged. MakeFakes puts the set together.
 */
#pragma once
// The loading-stage tests' provider and recording fakes. The provider
// serves a loading cache from memory: archives open at once, an index
// arrives when the test says, groups are delivered on urgent requests
// unless held, and progress answers are set per archive. The fakes log
// every call, in order, to one shared log.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QuietTitleScreen.h"
#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"

namespace mrth::tarnwick::worldtest {

// Data reaches an archive only through deliver and deliverIndex, and both need the archive to have
// been opened here and to be present in the sample cache.
class LoadingTestProvider final : public ArchiveProvider {
public:
    struct Opening {
        std::int32_t id;
        ArchiveOptions options;
    };

    explicit LoadingTestProvider(mrth::test::SampleCache cache) : m_cache(std::move(cache)) {}

    void update() override {}
    // Opening an id a second time replaces the archive in m_opened, so later deliveries go to the
    // newer one, while openings keeps both entries. The third parameter is left untouched.
    std::shared_ptr<Archive> openArchive(std::int32_t id, const ArchiveOptions& options,
                                         std::int32_t&) override {
        openings.push_back({id, options});
        auto archive = std::make_shared<Archive>(*this, id, options);
        m_opened[id] = archive;
        return archive;
    }
    void shutdown() override {}
    // The group data is already in the archive when Ready is returned. A request that is not
    // urgent stays Pending even if the group exists, and so does an urgent one for a held or
    // unknown group.
    const CacheResult& requestGroup(std::int32_t archiveId, std::int32_t groupId,
                                    const ProviderRequest& request) override {
        if (request.kind == Urgent && deliver(archiveId, groupId)) return CacheResult::Ready;
        return CacheResult::Pending;
    }
    // The group id is ignored, so all groups of an archive share one percentage. An archive the
    // test has not set reads as 0, since operator[] inserts a zero entry.
    std::int32_t groupPercent(std::int32_t archiveId, std::int32_t) override {
        return groupPercents[archiveId];
    }
    std::int32_t reserved() override { return -1; }
    std::int32_t indexPercent(std::int32_t archiveId) override { return indexPercents[archiveId]; }
    // Obeys the same holds as requestGroup, but a held group reads as NotFound here, not Pending.
    const CacheResult& readLocal(std::int32_t archiveId, std::int32_t groupId,
                                 const ProviderRequest&) override {
        return deliver(archiveId, groupId) ? CacheResult::Ready : CacheResult::NotFound;
    }

    // Only records the call and answers true, even for a held or unknown group. The data still has
    // to be requested before it is delivered.
    bool prioritise(std::int32_t archiveId, std::int32_t groupId) override {
        prioritised.emplace_back(archiveId, groupId);
        return true;
    }

    // The index of one archive, or of every opened archive, arrives.
    void deliverIndex(std::int32_t id) {
        // Returns quietly if the archive is missing from the sample or has not been opened, so a
        // test that delivers too early sees no index and no failure.
        const mrth::test::SampleArchive* sample = find(id);
        auto it = m_opened.find(id);
        if (sample == nullptr || it == m_opened.end()) return;
        auto buffer = mrth::test::MakeBuffer(sample->indexContainer);
        // A container that fails to decode marks the test as failed but does not stop it.
        EXPECT_TRUE(it->second->decodeIndex(*buffer));
    }
    // Goes through the archives by ascending id, not in the order they were opened.
    void deliverAllIndexes() {
        for (const auto& [id, archive] : m_opened) deliverIndex(id);
    }

    // Keeps each opening with its options, in call order and with repeats.
    std::vector<Opening> openings;
    std::map<std::int32_t, std::int32_t> indexPercents;
    std::map<std::int32_t, std::int32_t> groupPercents;
    std::set<std::int32_t> heldArchives;  // their groups are not delivered
    std::set<std::pair<std::int32_t, std::int32_t>> heldGroups;  // (archive, group) likewise
    // Each (archive, group) raised to the urgent priority, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> prioritised;

private:
    // A linear search where the first archive with the id wins. The pointer refers into m_cache,
    // which is not changed after construction.
    const mrth::test::SampleArchive* find(std::int32_t id) const {
        for (const mrth::test::SampleArchive& archive : m_cache.archives) {
            if (archive.id == id) return &archive;
        }
        return nullptr;
    }
    // Holds are checked first, so clearing one lets the next request succeed. A fresh buffer is
    // made from the stored bytes for each delivery, so a group can be delivered more than once.
    bool deliver(std::int32_t archiveId, std::int32_t groupId) {
        if (heldArchives.count(archiveId) != 0 || heldGroups.count({archiveId, groupId}) != 0)
            return false;
        const mrth::test::SampleArchive* sample = find(archiveId);
        auto it = m_opened.find(archiveId);
        if (sample == nullptr || it == m_opened.end()) return false;
        const auto group = sample->groups.find(groupId);
        if (group == sample->groups.end()) return false;
        it->second->setGroupData(groupId, mrth::test::MakeBuffer(group->second));
        return true;
    }

    mrth::test::SampleCache m_cache;
    // Shared ownership keeps each opened archive alive for later deliveries, even if the code that
    // opened it has let go of its own pointer.
    std::map<std::int32_t, std::shared_ptr<Archive>> m_opened;
};

// What the fakes answer, and the log of their calls.
struct FakeState {
    std::vector<std::string> log;
    // An upper limit: loadFonts never answers more than the number of ids it was asked for.
    std::int32_t fontsLoaded = 6;
    // Ready equals total by default, so the title images count as finished. Lower titleReady to
    // keep them partly loaded.
    std::int32_t titleReady = 4;
    std::int32_t titleTotal = 4;
    std::int32_t texturePercent = 100;
    // Starts at the full count; a smaller value makes the sprites look incomplete.
    std::int32_t minimapSprites = WorldMapServices::MinimapSpriteCount;
    std::set<std::int32_t> spritesMissing;  // loadSprite answers false for these ids
    std::vector<std::int32_t> titleLogos;   // world flags of each logo reload
    std::vector<std::pair<bool, bool>> loginWorldFlags;

    void add(std::string entry) { log.push_back(std::move(entry)); }
};

inline std::string Id(Archive& archive) {
    return std::to_string(archive.archiveId());
}

class FakeScene final : public SceneServices {
public:
    explicit FakeScene(FakeState& state) : m_state(state) {}
    // Logs and then builds a real scene through the base class. Planes 4, size 104 by 104 and draw
    // distance 25 give "scene 4 104x104 25".
    std::unique_ptr<Scene> createScene(std::int32_t planes, std::int32_t width, std::int32_t height,
                                       std::int32_t drawDistance) override {
        m_state.add("scene " + std::to_string(planes) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " " + std::to_string(drawDistance));
        return SceneServices::createScene(planes, width, height, drawDistance);
    }
    void initTables() override { m_state.add("initTables"); }
    void createTextureProvider(Archive& textures, Archive& sprites, std::int32_t size) override {
        m_state.add("textures " + Id(textures) + " " + Id(sprites) + " " + std::to_string(size));
    }
    // Not logged, so asking repeatedly while textures load leaves the log unchanged.
    std::int32_t textureLoadedPercent() override { return m_state.texturePercent; }
    // to_string writes six decimals and the cut keeps five characters, so 0.8 is logged as
    // "0.800".
    void setBrightness(double exponent) override {
        m_state.add("brightness " + std::to_string(exponent).substr(0, 5));
    }

private:
    FakeState& m_state;
};

class FakeWorldMap final : public WorldMapServices {
public:
    explicit FakeWorldMap(FakeState& state) : m_state(state) {}
    void createMinimap(std::int32_t scale) override {
        m_state.add("minimap " + std::to_string(scale));
    }
    // Answers from the state without a log entry and leaves both arguments unread.
    std::int32_t loadMinimapSprites(Archive&, const GraphicsDefaults&) override {
        return m_state.minimapSprites;
    }
    void initMinimapDots() override { m_state.add("minimapDots"); }
    // The loading stages neither click nor render the minimap.
    void minimapClick(const Component&, std::int32_t, std::int32_t, bool) override {}
    void renderMinimap(std::int32_t) override {}
    // False until createWorldMap has run, so a caller that checks first can see whether it has
    // already made the map.
    bool hasWorldMap() const override { return m_created; }
    void createWorldMap(Archive& map, Archive& geography, Archive& ground) override {
        m_created = true;
        m_state.add("worldMap " + Id(map) + " " + Id(geography) + " " + Id(ground));
    }
    // Nor do they point at, open or drag the world map.
    void worldMapMouse(std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override {}
    void addWorldMapMenuEntries(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void worldMapDrag(bool, bool) override {}
    void triggerElementOp(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

private:
    FakeState& m_state;
    bool m_created = false;
};

// The PCM player of stage 45: records the format it is opened with and
// its task's start; it plays nothing.
class RecordingPlayer final : public PCMPlayer {
public:
    explicit RecordingPlayer(FakeState& state) : m_state(state) {}
    // Reads the shared sample rate and channel setting at the moment of opening, so the entry
    // shows whether they were set beforehand. At 22050 Hz in stereo with capacity 16384 it logs
    // "player 22050 stereo 16384".
    void Open(std::int32_t capacity) override {
        m_state.add("player " + std::to_string(PCMPlayer::SampleRate()) +
                    (PCMPlayer::IsStereo() ? " stereo " : " mono ") + std::to_string(capacity));
    }
    // A null root is accepted and shows up in the text as "player task without a root".
    void StartPlayerTask(std::shared_ptr<PcmStream> root) override {
        m_state.add(std::string("player task") + (root ? "" : " without a root"));
    }
    void Update() override {}

private:
    FakeState& m_state;
};

class RecordingPlayerFactory final : public PCMPlayerFactory {
public:
    explicit RecordingPlayerFactory(FakeState& state) : m_state(state) {}
    // Each call makes a new player, but all of them write to the same state.
    std::unique_ptr<PCMPlayer> CreatePlayer() override { return std::make_unique<RecordingPlayer>(m_state); }

private:
    FakeState& m_state;
};

class FakeFonts final : public FontServices {
public:
    explicit FakeFonts(FakeState& state) : m_state(state) {}
    void createFontManager(Archive& sprites, Archive& fonts) override {
        m_state.add("fontManager " + Id(sprites) + " " + Id(fonts));
    }
    // Takes the smaller of the two counts: with fontsLoaded at 6, a request for 3 ids answers 3;
    // with fontsLoaded at 2 it answers 2, a partial load.
    std::int32_t loadFonts(std::span<const std::int32_t> ids) override {
        return std::min(m_state.fontsLoaded, static_cast<std::int32_t>(ids.size()));
    }
    void setTextFonts(std::span<const std::int32_t> ids) override {
        m_state.add("textFonts " + std::to_string(ids.size()));
    }
    // The attempt is logged before the answer is worked out, so a missing sprite that is tried
    // again appears once per try.
    bool loadSprite(Archive&, std::int32_t id) override {
        m_state.add("sprite " + std::to_string(id));
        return m_state.spritesMissing.count(id) == 0;
    }

private:
    FakeState& m_state;
};

class FakeTitleScreen final : public QuietTitleScreen {
public:
    explicit FakeTitleScreen(FakeState& state) : m_state(state) {}
    void loadTitleImages(Archive&, Archive&, std::int32_t& ready, std::int32_t& total) override {
        ready = m_state.titleReady;
        total = m_state.titleTotal;
    }
    // Logo reloads and login flags go to their own vectors, so their order relative to entries in
    // the shared log is not recorded.
    void loadTitleLogo(std::int32_t flags) override { m_state.titleLogos.push_back(flags); }
    void setLoginWorldFlags(bool warningShown, bool defaultWorldChecked) override {
        m_state.loginWorldFlags.emplace_back(warningShown, defaultWorldChecked);
    }

private:
    FakeState& m_state;
};

class FakeInterfaces final : public InterfaceServices {
public:
    explicit FakeInterfaces(FakeState& state) : m_state(state) {}
    // Logs first, then lets the base class do the real binding, so code that runs later finds its
    // archives in place.
    void bindInterfaceArchives(Archive& interfaces, Archive& models, Archive& sprites,
                               Archive& fonts) override {
        m_state.add("interfaceArchives " + Id(interfaces) + " " + Id(models) + " " + Id(sprites) +
                    " " + Id(fonts));
        InterfaceServices::bindInterfaceArchives(interfaces, models, sprites, fonts);
    }
    // Only the style is logged. The font and sprites are moved on to the base class, which creates
    // the real menu.
    void createMenu(MiniMenuHost& host, std::shared_ptr<const Font> font, SpriteArray crossSprites,
                    std::int32_t style) override {
        m_state.add("menu " + std::to_string(style));
        InterfaceServices::createMenu(host, std::move(font), std::move(crossSprites), style);
    }

private:
    FakeState& m_state;
};

class FakeDefinitions final : public DefinitionServices {
public:
    explicit FakeDefinitions(FakeState& state) : m_state(state) {}
    // The six pointers are dereferenced for their ids, so each must be set before this is called.
    void setArchives(const DefinitionArchives& archives) override {
        m_state.add("definitions " + Id(*archives.config) + " " + Id(*archives.animations) + " " +
                    Id(*archives.skeletons) + " " + Id(*archives.models) + " " +
                    Id(*archives.sprites) + " " + Id(*archives.fonts));
    }
    // The init and destroy calls have separate entries, so a test can check that they come in the
    // right order.
    void initVarTypeCodecs() override { m_state.add("initVarTypeCodecs"); }
    void initVarTypeDefaults() override { m_state.add("initVarTypeDefaults"); }
    void destroyVarTypeCodecs() override { m_state.add("destroyVarTypeCodecs"); }
    void destroyVarTypeDefaults() override { m_state.add("destroyVarTypeDefaults"); }
    // Accepts null, which is logged as "none", and wraps the pointer in a real cache either way.
    std::unique_ptr<DbTableIndexCache> createDbTableIndexCache(Archive* indexes) override {
        m_state.add(std::string("dbTableIndexCache ") + (indexes ? Id(*indexes) : "none"));
        return std::make_unique<DbTableIndexCache>(indexes);
    }
    void loadMapElementTypes(Archive& config, Archive& sprites) override {
        m_state.add("mapElements " + Id(config) + " " + Id(sprites));
    }
    // Answers an empty set of definitions after logging the call.
    ClientVarDefinitions clientVarDefinitions() override {
        m_state.add("clientVarDefinitions");
        return {};
    }

private:
    FakeState& m_state;
};

class FakeRenderer final : public GpuRendererServices {
public:
    explicit FakeRenderer(FakeState& state) : m_state(state) {}
    void takeTexturesArchive(Archive& textures) override {
        m_state.add("renderer " + Id(textures));
    }

private:
    FakeState& m_state;
};

// The state must outlive more than the returned object: the player factory is installed through a
// free function and keeps its own reference to the state after the subsystems are gone.
inline std::unique_ptr<LoadingSubsystems> MakeFakes(FakeState& state) {
    auto fakes = std::make_unique<LoadingSubsystems>();
    fakes->scene = std::make_unique<FakeScene>(state);
    fakes->worldMap = std::make_unique<FakeWorldMap>(state);
    // After the client's own, which its constructor installed.
    SetPCMPlayerFactory(std::make_unique<RecordingPlayerFactory>(state));
    fakes->fonts = std::make_unique<FakeFonts>(state);
    fakes->titleScreen = std::make_unique<FakeTitleScreen>(state);
    fakes->interfaces = std::make_unique<FakeInterfaces>(state);
    fakes->definitions = std::make_unique<FakeDefinitions>(state);
    fakes->renderer = std::make_unique<FakeRenderer>(state);
    return fakes;
}

}  // namespace mrth::tarnwick::worldtest
