// The game client: the loading stages. One step per tick: open the
// archives, wait for their indexes, then load the audio set-up, fonts, title
// screen, definitions, sprites, textures, word pack, interfaces and world
// map, and hand over to the title screen. A stage that waits keeps its
// number and is called again on the next tick; no stage fails.
#include <array>
#include <bit>

#include "core/LogManager.h"
#include "core/StartupTables.h"
#include "platform/AppContext.h"
#include "platform/FileLocations.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/pix/TextStyle.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/BitmapTextFont.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSpriteGroups.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "web/ClientPreferences.h"
#include "web/ReportClientError.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

// How one archive is opened. The id doubles as the index into m_archives and IndexWeights, so it
// must stay below ArchiveSlots; the two flags are copied unchanged into the ArchiveOptions of
// stage 30.
struct ArchiveOpening {
    std::int32_t id;
    bool discardPacked;
    bool discardUnpacked;
};

// In id order; 16 is never opened. Every archive preloads all its groups;
// only 21 is optional.
constexpr ArchiveOpening Openings[] = {
    {0, false, true},  {1, false, true},  {2, true, false},  {3, false, true},  {4, false, true},
    {5, true, true},   {6, true, true},   {7, false, true},  {8, false, true},  {9, false, true},
    {10, false, true}, {11, false, true}, {12, false, true}, {13, true, false}, {14, false, true},
    {15, false, true}, {17, true, true},  {18, false, true}, {19, false, true}, {20, false, true},
    {21, false, true},
};
// Optional does not mean skipped: openArchive must still return an object for it and its index
// point counts in stage 40. Only stage 70 treats it as absent, when its protocol says
// MissingFromMaster.
constexpr std::int32_t OptionalArchive = 21;

// Stage 40's share of each archive's index progress, by id (99 in all; the
// last 1 is archive 17's groups).
constexpr std::array<std::int32_t, Client::ArchiveSlots> IndexWeights{
    4, 4, 2, 2, 6, 4, 2, 55, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 1, 1, 1, 1};

// Stage 50 waits for as many fonts as are listed here, and its percentage divides by a literal 6,
// so a change in length has to be made there as well.
constexpr std::array<std::int32_t, 6> FontIds{0, 1, 2, 3, 4, 5};
constexpr std::array<std::int32_t, 4> TextFontIds{0, 1, 2, 3};
// The loaded fonts that stand in where no other is named: the standard font
// of kind 1 (what getFont gives while a font's file is coming) and the font
// of the item icons' amounts and labels.
constexpr std::int32_t StandardFontId = 1;
// Read in stage 70, after stage 50 has seen every id in FontIds loaded, so this id has to be one
// of them.
constexpr std::int32_t ItemIconFontId = 0;
// Graphics-defaults entries loaded as sprites in stage 80.
constexpr std::array<std::size_t, 7> DefaultSpriteEntries{3, 4, 5, 6, 8, 10, 11};
// DefaultSpriteEntries can give seven of these, so loadMinimapSprites has to report at least four
// before stage 80 can end.
constexpr std::int32_t SpritesToLoad = 11;

constexpr std::int32_t ScenePlanes = 4;
constexpr std::int32_t SceneTiles = 104;
constexpr std::int32_t DefaultDrawDistance = 40;
constexpr std::int32_t MinimapScale = 4;
constexpr std::int32_t LowMemoryTextureSize = 64;
constexpr std::int32_t TextureSize = 128;

constexpr std::int32_t DefaultsArchive = 17;

std::string WithPercent(const char* text, std::int32_t number) {
    return text + std::to_string(number) + "%";
}

}  // namespace

// The stages dereference m_loadingSubsystems without a check, so a null argument becomes a
// default-built set instead of being stored. Only a missing title screen or world map service is
// installed here; ones the caller supplied are kept.
void Client::setLoadingSubsystems(std::unique_ptr<LoadingSubsystems> subsystems) {
    m_loadingSubsystems =
        subsystems ? std::move(subsystems) : std::make_unique<LoadingSubsystems>();
    if (!m_loadingSubsystems->titleScreen) installTitleScreen();
    if (!m_loadingSubsystems->worldMap) installWorldMapServices();
}

// Gives a pointer that m_archives still owns, or null for an id out of range or a slot with
// nothing opened. The stages after 40 dereference the result directly, which holds for the ids in
// Openings because stage 40 does not pass while one of them is null.
Archive* Client::archive(std::int32_t id) const {
    if (id < 0 || id >= ArchiveSlots) return nullptr;
    return m_archives[static_cast<std::size_t>(id)].get();
}

// The percent is the overall loading position and is separate from a figure inside the text: with
// three of six fonts in, the text ends in 50% while the percent is 40.
void Client::setLoadingText(std::string text, std::int32_t percent) {
    m_loadingText = std::move(text);
    m_loadingPercent = percent;
}

// Switches m_textFont to text font 0 of the font service. Without that font or a render context,
// the current text font stays in use.
void Client::useLoadedTextFont() {
    std::shared_ptr<const Font> font = m_loadingSubsystems->fonts->textFont(0);
    if (!font || !m_renderContext) return;
    m_loadedTextFont =
        std::make_unique<BitmapTextFont>(std::move(font), m_renderContext->GetPixToolkit());
    // m_textFont is a bare pointer into m_loadedTextFont, so it has to be set again whenever that
    // object is replaced; the assignment above destroys the previous one.
    m_textFont = m_loadedTextFont.get();
}

// A provider set in m_archiveProvider takes precedence over the client's own m_dornClient. The
// result is null when neither exists, and stage 30 then waits.
ArchiveProvider* Client::loadingProvider() const {
    return m_archiveProvider != nullptr ? m_archiveProvider : m_dornClient.get();
}

// Runs at most one stage per call. A stage moves on by writing the next number to m_loadingStage
// before it returns; returning without that write repeats it on the next call, so work placed
// ahead of a waiting return runs again on each attempt.
void Client::updateLoading() {
    LoadingSubsystems& subsystems = *m_loadingSubsystems;
    switch (m_loadingStage) {
        case 0: {
            const std::int32_t drawDistance = m_clientPreferences
                                                  ? m_clientPreferences->drawDistance().value()
                                                  : DefaultDrawDistance;
            subsystems.scene->setLowMemory(m_lowMemory);
            m_scene =
                subsystems.scene->createScene(ScenePlanes, SceneTiles, SceneTiles, drawDistance);
            m_view.sky.setContext(m_renderContext.get());
            m_view.fog.setContext(m_renderContext.get());
            initTileCornerTable();
            subsystems.worldMap->createMinimap(MinimapScale);
            subsystems.scene->initTables();
            resetModelScratchBuffers();
            setLoadingText("Starting engine...", 5);
            m_loadingStage = 20;
            return;
        }
        case 20:
            setLoadingText("Prepared scene visibility", 10);
            m_loadingStage = 30;
            return;
        case 30: {
            ArchiveProvider* provider = loadingProvider();
            if (provider == nullptr) return;  // no cache client yet
            (void)getAppContext();
            // Runs once, since the stage number moves on whatever openArchive returns. A null
            // result is stored like the others and holds loading in stage 40.
            for (const ArchiveOpening& opening : Openings) {
                ArchiveOptions options;
                options.discardPacked = opening.discardPacked;
                options.discardUnpacked = opening.discardUnpacked;
                options.preloadAll = true;
                options.optional = opening.id == OptionalArchive;
                std::int32_t errorCode = 0;
                m_archives[static_cast<std::size_t>(opening.id)] =
                    provider->openArchive(opening.id, options, errorCode);
            }
            setLoadingText("Connecting to content server", 20);
            m_loadingStage = 40;
            return;
        }
        case 40:
            loadingStageFetch();
            return;
        case 45:
            createAudioTree();
            m_musicPlayer.Init(*archive(15), *archive(14), *archive(4),
                               MidiSynthControl(m_midiSynth));
            startPcmPlayerTask();
            // Creates the manager that stage 50 then asks for its fonts, so this has to stay in an
            // earlier stage than loadFonts.
            subsystems.fonts->createFontManager(*archive(8), *archive(13));
            setLoadingText("Prepared sound engine", 35);
            m_loadingStage = 50;
            return;
        case 50: {
            const std::int32_t loaded = subsystems.fonts->loadFonts(FontIds);
            // Each call asks for all six fonts and gets back how many are loaded. Three gives 3 *
            // 100 / 6 = 50, and the stage repeats until the count reaches six.
            if (loaded < static_cast<std::int32_t>(FontIds.size())) {
                setLoadingText(WithPercent("Loading fonts - ", loaded * 100 / 6), 40);
                return;
            }
            subsystems.fonts->setTextFonts(TextFontIds);
            // Asks the font service for text font 0, so it follows setTextFonts.
            useLoadedTextFont();
            setStandardFont(StandardFontKind, subsystems.fonts->font(StandardFontId));
            setLoadingText("Loaded fonts", 40);
            m_loadingStage = 60;
            return;
        }
        case 60: {
            // Both counts are filled through references. The division below is reached only when
            // ready is less than total, so a total of 0 counts as finished and never divides. With
            // 3 of 8 images the text shows 37%.
            std::int32_t ready = 0;
            std::int32_t total = 0;
            subsystems.titleScreen->loadTitleImages(*archive(10), *archive(8), ready, total);
            if (ready < total) {
                setLoadingText(WithPercent("Loading title screen - ", ready * 100 / total), 50);
                return;
            }
            setLoadingText("Loaded title screen", 50);
            setGameState(GameStateTitleLoaded);
            m_loadingStage = 70;
            return;
        }
        case 70:
            loadingStageConfig();
            return;
        case 80:
            loadingStageSprites();
            return;
        case 90:
            if (archive(9)->requestAll() != CacheResult::Ready) {
                setLoadingText("Loading textures - 0%", 90);
                return;
            }
            subsystems.scene->createTextureProvider(
                *archive(9), *archive(8), m_lowMemory ? LowMemoryTextureSize : TextureSize);
            if (m_clientPreferences)
                subsystems.scene->setBrightness(m_clientPreferences->brightnessExponent());
            m_loadingStage = 100;
            return;
        case 100: {
            const std::int32_t loaded = subsystems.scene->textureLoadedPercent();
            // The provider made in stage 90 reports its own progress, so the stage holds through
            // 99 and passes at 100. The renderer gets the archive only after that.
            if (loaded <= 99) {
                setLoadingText(WithPercent("Loading textures - ", loaded), 90);
                return;
            }
            subsystems.renderer->takeTexturesArchive(*archive(9));
            setLoadingText("Loaded textures", 90);
            m_loadingStage = 120;
            return;
        }
        case 120: {
            std::shared_ptr<Buffer> table;
            // Both tests are needed: the codec is built from *table, so a Ready result with no
            // buffer must wait as well.
            if (archive(10)->getHuffman(table) != CacheResult::Ready || !table) {
                setLoadingText("Loading wordpack - 0%", 94);
                return;
            }
            // A refused table leaves the codec unloaded (logged): chat then
            // shows empty texts, and loading goes on.
            m_huffmanCodec = std::make_unique<HuffmanCodec>(*table);
            setLoadingText("Loaded wordpack", 94);
            m_loadingStage = 130;
            return;
        }
        case 130:
            loadingStageInterfaces();
            return;
        case 140:
            loadingStageWorldMap();
            return;
        case 150:
            loadingStageWorldList();
            return;
        case 160:
            // The stage number stays at 160, so another call here only sets the same state again.
            setGameState(GameStateTitleScreen);
            return;
        default:
            return;
    }
}

// Adds up weighted index progress until it is exactly 100. Each share is truncated on its own:
// archive 7 at 50% gives 55 * 50 / 100 = 27, and an archive of weight 1 gives 0 until its index is
// complete. The sum therefore cannot reach 100 early through rounding.
void Client::loadingStageFetch() {
    std::int32_t progress = 0;
    bool allOpened = true;
    for (const ArchiveOpening& opening : Openings) {
        Archive* opened = archive(opening.id);
        if (opened == nullptr) {
            allOpened = false;
            continue;
        }
        progress +=
            IndexWeights[static_cast<std::size_t>(opening.id)] * opened->indexPercent() / 100;
    }
    // Archive 17 has weight 0, so it adds nothing in the loop. Its single point comes when its
    // index and all its groups are ready, which the decode below needs.
    Archive* defaults = archive(DefaultsArchive);
    if (defaults != nullptr && defaults->isIndexReady() &&
        defaults->requestAll() == CacheResult::Ready) {
        ++progress;
    }
    if (progress != 100 || !allOpened) {
        // At 0 the text from stage 30 is left standing. Past this block allOpened is true, and as
        // 17 is in Openings, defaults is not null.
        if (progress != 0) setLoadingText(WithPercent("Fetching content - ", progress), 30);
        return;
    }
    (void)m_graphicsDefaults.decode(
        *defaults, [this](const std::string& text) { ReportClientError(m_reporter, text); });
    setLoadingText("Loaded content list", 30);
    m_loadingStage = 45;
}

// Waits for the whole config archive, then does the rest in one pass. The figure shown is a fifth
// of the archive's percentage, so 50 appears as 10%.
void Client::loadingStageConfig() {
    Archive& config = *archive(ConfigArchive);
    if (config.requestAll() != CacheResult::Ready) {
        setLoadingText(WithPercent("Loading config - ", config.percent() / 5), 60);
        return;
    }
    LoadingSubsystems& subsystems = *m_loadingSubsystems;
    // A bundle of bare pointers; the archives stay owned by m_archives. It is handed to the
    // definitions service before the calls that set up codecs, defaults and map elements from it.
    DefinitionArchives archives;
    archives.config = &config;
    archives.animations = archive(0);
    archives.skeletons = archive(1);
    archives.models = archive(7);
    archives.sprites = archive(8);
    archives.fonts = archive(13);
    archives.lowMemory = m_lowMemory;
    archives.members = m_members;
    archives.iconFont = subsystems.fonts->font(ItemIconFontId);
    subsystems.definitions->setArchives(archives);
    subsystems.interfaces->bindInterfaceArchives(*archive(3), *archive(7), *archive(8),
                                                 *archive(13));
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "Interface store: %d interfaces",
                               subsystems.interfaces->store().groupCount());
    subsystems.definitions->initVarTypeCodecs();
    subsystems.definitions->initVarTypeDefaults();
    m_typedVarDefinitions =
        std::make_unique<TypedVarDefinitions>(&config, ConfigGroups::TypedVariable);
    Archive* indexes = archive(OptionalArchive);
    // An optional archive that the master index does not list still has an object in its slot.
    // Passing null instead tells createDbTableIndexCache that there are no indexes to use.
    if (indexes != nullptr && indexes->protocol() == Archive::MissingFromMaster) indexes = nullptr;
    m_dbTableIndexCache = subsystems.definitions->createDbTableIndexCache(indexes);
    createPreloadSources();
    m_persistentClientVars = std::make_unique<PersistentClientVars>(
        subsystems.definitions->clientVarDefinitions(), m_contentMode, GetUserDataFolder());
    subsystems.definitions->loadMapElementTypes(config, *archive(8));
    setLoadingText("Loaded config", 60);
    m_loadingStage = 80;
}

// Retries on each tick whatever is not loaded yet. The stage ends when eleven sprites are ready
// and the rank icons are settled; if only the icons are pending, the text already reads 100%.
void Client::loadingStageSprites() {
    LoadingSubsystems& subsystems = *m_loadingSubsystems;
    Archive& sprites = *archive(8);
    for (std::size_t i = 0; i < DefaultSpriteEntries.size(); ++i) {
        // Bit i stands for position i in DefaultSpriteEntries, not for the entry number: entry 5
        // is at position 2 and uses bit value 4. A set bit keeps a loaded sprite from being
        // requested again on later ticks.
        const std::uint32_t bit = 1u << i;
        if ((m_spritesLoaded & bit) != 0) continue;
        if (subsystems.fonts->loadSprite(sprites,
                                         m_graphicsDefaults.sprite(DefaultSpriteEntries[i])))
            m_spritesLoaded |= bit;
    }
    const std::int32_t ready = std::popcount(m_spritesLoaded) +
                               subsystems.worldMap->loadMinimapSprites(sprites, m_graphicsDefaults);
    // Once settled, the table is not loaded again while the other sprites are still coming.
    if (!m_rankIconsSettled) m_rankIconsSettled = loadRankIcons(sprites);
    if (ready < SpritesToLoad || !m_rankIconsSettled) {
        setLoadingText(WithPercent("Loading sprites - ", ready * 100 / SpritesToLoad), 70);
        return;
    }
    subsystems.worldMap->initMinimapDots();
    // NPC head icons load from the sprite archive when first drawn.
    m_view.npcHeadIcons.setLoader([this](std::int32_t group, std::int32_t index) {
        // The archive is looked up at each call. The loader captures this, so it must not be
        // called after the client is gone.
        return loadNpcHeadIcon(archive(8), group, index);
    });
    createMiniMenu();
    setLoadingText("Loaded sprites", 70);
    m_loadingStage = 90;
}

// Returns whether the question is settled, not whether icons exist. Only Pending gives false and a
// retry; a missing or undecodable group is logged and gives true, so it cannot hold up loading.
bool Client::loadRankIcons(Archive& sprites) {
    using Load = FontServices::IconTableLoad;
    constexpr std::string_view Group = LoadingSpriteGroups::RankIcons;
    const Load load = m_loadingSubsystems->fonts->loadIconTable(sprites, Group);
    if (load == Load::Pending) return false;
    if (load == Load::Loaded) {
        LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                   "Rank icons: %d", ModIconTable::count());
        return true;
    }
    const char* const format = load == Load::NoGroup
                                   ? "Rank icons: no group \"%.*s\" in the sprite archive; "
                                     "\"img=\" tags draw nothing"
                                   : "Rank icons: group \"%.*s\" does not decode; "
                                     "\"img=\" tags draw nothing";
    // Both formats take the same two arguments. The length goes in as an int because "%.*s"
    // requires one, and a string_view does not promise a terminating zero.
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__, format,
                               static_cast<int>(Group.size()), Group.data());
    return true;
}

// Checks three archives in turn, each only after the one before is ready, and maps them to one
// rising scale: interfaces 0 to 80, scripts 80 to 96, fonts 96 to 98. At 50% each they show 40, 88
// and 97.
void Client::loadingStageInterfaces() {
    Archive& interfaces = *archive(3);
    Archive& scripts = *archive(12);
    Archive& fonts = *archive(13);
    std::int32_t progress = 0;
    if (interfaces.requestAll() != CacheResult::Ready) {
        progress = interfaces.percent() * 4 / 5;
    } else if (scripts.requestAll() != CacheResult::Ready) {
        progress = 80 + scripts.percent() / 6;
    } else if (fonts.requestAll() != CacheResult::Ready) {
        progress = 96 + fonts.percent() / 50;
    } else {
        setLoadingText("Loaded interfaces", 98);
        m_loadingStage = 140;
        return;
    }
    setLoadingText(WithPercent("Loading interfaces - ", progress), 96);
}

// Waits only for the "details" group, not the whole archive. Its progress is divided by ten, so
// the text goes no higher than 10% before the stage passes.
void Client::loadingStageWorldMap() {
    Archive& worldMap = *archive(19);
    constexpr std::string_view Details = "details";
    if (!worldMap.requestGroupByName(Details)) {
        setLoadingText(
            WithPercent("Loading world map - ", worldMap.groupProgressByName(Details) / 10), 100);
        return;
    }
    WorldMapServices& services = *m_loadingSubsystems->worldMap;
    // A world map that already exists is kept rather than created a second time.
    if (!services.hasWorldMap()) services.createWorldMap(worldMap, *archive(18), *archive(20));
    setLoadingText("Loaded world map", 100);
    m_loadingStage = 150;
}

// Chooses a world before the title screen appears. With a nonzero web environment, no preferences
// or no last world, it moves on at once without polling the list.
void Client::loadingStageWorldList() {
    // The first preference is the last world played (0: none yet), the
    // second the world chosen as default (-1: none).
    if (m_webEnvironment == 0 && m_clientPreferences &&
        m_clientPreferences->lastWorldId().value() != 0) {
        if (!pollWorldList()) return;
        // The default world is tried first, and the last world only if there is no default or
        // selectWorld refuses it. With default 302 and last 310, 310 is tried only when 302 is
        // refused. A refusal of the last world is ignored and loading still finishes.
        const std::int32_t defaultWorld = m_clientPreferences->defaultWorldId().value();
        if (defaultWorld == -1 || !selectWorld(defaultWorld))
            (void)selectWorld(m_clientPreferences->lastWorldId().value());
    }
    m_loadingStage = 160;
}

}  // namespace mrth::tarnwick
