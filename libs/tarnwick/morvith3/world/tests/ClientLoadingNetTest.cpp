// The loading stages as a new user meets them: a fresh data folder, the
// cache-download client started by the game client against the local
// cache-download server serving a loading cache, the program's definitions,
// the real interface store and texture provider, and the recording fakes for the subsystems not
// built yet. The stages run to the title screen, and the sample interfaces
// load on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "LoadingTestSupport.h"
#include "WorldTestSupport.h"
#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "dornserver/DornTestServer.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/DornNetClient.h"
#include "tarnwick/morvith3/cache/GroupPreloadSource.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/gpu/TextureDefinitionProvider.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceServices.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareIconRenderer.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"
#include "web/ErrorReporter.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

using worldtest::StartList;

TEST(ClientLoadingNet, FreshFolderRunsTheStagesToTheTitleScreen) {
    for (const bool withArchive21 : {true, false}) {
        SCOPED_TRACE(withArchive21 ? "every archive" : "archive 21 missing from the master index");
        test::LoadingCacheOptions options;
        options.withArchive21 = withArchive21;
        // Another cache the second time, so nothing in the folder is current.
        options.seed = withArchive21 ? 1 : 2;
        std::string error;
        auto server = test::DornTestServer::Start({}, error);
        ASSERT_NE(server, nullptr) << error;
        server->AddSampleCache(test::BuildLoadingCache(options));

        // Both game ports lead to the server: world 1 in the local environment.
        WebServiceSettings settings;
        settings.gamePortBases = {server->Port() - 1, server->Port() - 1};
        worldtest::ScopedWebSettings scopedSettings(settings);
        ErrorReporter reporter;
        Client client(reporter);
        ASSERT_TRUE(client.parseStartupArguments(
            StartList({"1", "local"}, {"--gameaddress", "127.0.0.1"})));
        client.selectGamePorts();
        client.setCacheNetworkFactory(DornNetClient::factory());
        ASSERT_TRUE(client.setupDataFolders());
        worldtest::FakeState state;
        client.setLoadingSubsystems(worldtest::MakeFakes(state));
        client.loadingSubsystems().definitions = std::make_unique<ConfigDefinitionServices>();
        client.loadingSubsystems().interfaces = std::make_unique<InterfaceServices>();
        client.loadingSubsystems().scene = std::make_unique<SceneServices>();
        client.loadingSubsystems().renderer = std::make_unique<GpuRendererServices>();

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (client.gameState() != Client::GameStateTitleScreen &&
               std::chrono::steady_clock::now() < deadline) {
            client.dornClient()->update();
            client.updateLoading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen) << client.loadingText();
        EXPECT_EQ(client.loadingStage(), 160);
        // The real texture provider came up over the builder's textures.
        const std::shared_ptr<TextureProvider>& textures = Rasteriser3D::getTextureProvider();
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(textures->getCount(), 4);
        EXPECT_EQ(textures->getLoadedPercent(), 100);
        EXPECT_EQ(textures->getAverageColour(0), 0x1234);
        EXPECT_FALSE(textures->isLowDetail());
        // Stage 100 converted one material definition per texture.
        const TextureDefinitionProvider& definitions = TextureDefinitionProvider::Shared();
        EXPECT_TRUE(definitions.isReady());
        EXPECT_EQ(definitions.count(), 4);
        for (std::int32_t id = 0; id < 4; ++id) EXPECT_NE(definitions.record(id), nullptr) << id;
        // Item icons draw the builder's real models through the software
        // icon renderer the loading installed: a sword, once its model is in.
        EXPECT_EQ(iconRenderer(), &SoftwareIconRenderer::instance());
        std::shared_ptr<const Sprite> sword;
        const auto iconDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(sword = getObjIconSprite(4, 1, 1, 0x333333, 0, IconCaching::Use, {})) &&
               std::chrono::steady_clock::now() < iconDeadline) {
            client.dornClient()->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(sword, nullptr);
        EXPECT_GT(std::count_if(sword->m_pixels.begin(), sword->m_pixels.end(),
                                [](std::uint32_t pixel) { return pixel != 0; }),
                  40);
        clearItemIcons();
        EXPECT_EQ(client.graphicsDefaults().m_value, 0x123456);
        ASSERT_NE(client.huffmanCodec(), nullptr);
        EXPECT_TRUE(client.huffmanCodec()->isLoaded());
        EXPECT_EQ(client.archive(21)->protocol() == Archive::MissingFromMaster, !withArchive21);
        // The sample definitions came down with the config archive: varbit 3
        // is the whole of varp 2, varbit 1 bit 4 of varp 1.
        varps()[1] = 0x10;
        varps()[2] = -7;
        EXPECT_EQ(getVarbit(1), 1);
        EXPECT_EQ(getVarbit(3), -7);
        varps().fill(0);
        EXPECT_EQ(varpCount(), 10);
        EXPECT_EQ(client.persistentClientVars()->transientTexts().size(), 3u);
        // Floors and world-map elements came down with the config archive.
        const test::SampleDefinitions& samples = test::SampleConfigDefinitions();
        EXPECT_EQ(floorOverlayTable().size(), samples.overlays.size());
        EXPECT_EQ(getFloorOverlayType(0)->m_hue, 170);  // blue
        EXPECT_EQ(getFloorUnderlayType(3)->m_hueMultiplier, 128);
        EXPECT_EQ(mapElementCount(), static_cast<std::int32_t>(samples.mapElements.size()));
        EXPECT_EQ(getMapElementType(0)->m_minX, -3);
        // Without archive 21 the index cache has no archive and finds nothing.
        DbTableIndexCache* indexes = client.dbTableIndexCache();
        ASSERT_NE(indexes, nullptr);
        std::shared_ptr<const DbIndex> table = indexes->getTableIndex(test::SampleDbTable);
        while (withArchive21 && table == nullptr && std::chrono::steady_clock::now() < deadline) {
            client.dornClient()->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            table = indexes->getTableIndex(test::SampleDbTable);
        }
        EXPECT_EQ(table != nullptr, withArchive21);
        if (table != nullptr) {
            EXPECT_EQ(table->find(TypedValue(0), 0).size(), 4u);
        }
        // The adapter has no preload index: both sources stay unstarted.
        const std::int32_t expectedCounts[] = {2, 5};  // groups 54 and 47
        for (std::size_t i = 0; i < Client::PreloadSourceCount; ++i) {
            GroupPreloadSource* source = client.preloadSource(i);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->fileCount(), expectedCounts[i]);
            EXPECT_EQ(source->poll(), CacheResult::NotFound);
            EXPECT_EQ(source->task().state(), GroupPreloadTask::NotStarted);
            EXPECT_FALSE(source->isComplete());
        }
        // The real interface store, sized to archive 3; the builder's
        // interfaces load on demand as the encoder wrote them.
        ASSERT_EQ(client.interfaceStore().groupCount(),
                  static_cast<std::int32_t>(client.archive(3)->groupCount()));
        const std::vector<test::InterfaceRecord> newer = test::SampleNewerInterface();
        const std::vector<test::InterfaceRecord> older = test::SampleOlderInterface();
        ComponentHandle text;
        ComponentHandle button;
        while ((!text || !button) && std::chrono::steady_clock::now() < deadline) {
            client.dornClient()->update();
            text = client.getComponent(2);
            button = client.getComponent((1 << 16) + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(text && button);
        EXPECT_TRUE(text->newFormat);
        EXPECT_EQ(text->text, newer[2].text);
        EXPECT_EQ(text->fontId, newer[2].fontId);
        EXPECT_EQ(text->parentId, 0);
        EXPECT_EQ(client.interfaceStore().components(0).size(), newer.size());
        EXPECT_FALSE(button->newFormat);
        EXPECT_EQ(button->activeText, older[1].activeText);
        EXPECT_EQ(button->tooltip, "Ok");
        EXPECT_EQ(client.interfaceStore().components(1).size(), older.size());
        client.dornClient()->shutdown();
        server->Stop();
    }
}

}  // namespace
}  // namespace mrth::tarnwick
