// The palette and texture pixels the logic thread prepares for the
// presenting side, and the texture scroll tables it hands the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "GpuRecordingFixture.h"
#include "TextureTestArchives.h"
#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::tarnwick {
namespace {

using test::TextureRecord;
using test::TextureSpriteLayout;
using test::TextureTestArchives;

class SyncIdleApplication final : public Application {
public:
    void OnFrame() override {}
};

TEST(PresenterSync, PaletteCopiesTheRebuiltPaletteAndTexturesWaitUntilReady) {
    FramePresenter presenter;
    EXPECT_TRUE(presenter.paletteDirty());
    auto archives = TextureTestArchives::Sample();
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 128);

    presenter.setBrightness(0.6f);  // no provider published: only stored
    EXPECT_FALSE(presenter.syncPalette(true, false, provider));
    const std::uint32_t* const palette = Rasteriser3D::getHslPalette();
    ASSERT_EQ(presenter.drawingPalette().size(), 65536u);
    EXPECT_TRUE(
        std::equal(presenter.drawingPalette().begin(), presenter.drawingPalette().end(), palette));
    EXPECT_TRUE(presenter.drawingTextures().empty());

    // A texture whose sprite is not there yet: nothing taken, asked again.
    archives.sprites.hold(test::SampleTextureSpriteFirstId + 1);
    EXPECT_FALSE(presenter.syncPalette(false, true, provider));
    EXPECT_TRUE(presenter.horizontalScroll().empty());
    presenter.syncTextureScroll(provider);  // nothing to do before a sync
    archives.sprites.release(test::SampleTextureSpriteFirstId + 1);

    EXPECT_TRUE(presenter.syncPalette(false, true, provider));
    EXPECT_EQ(presenter.drawingTextures().size(), 4u);
    EXPECT_EQ(presenter.drawingTextures().at(2).size(), 128u * 128u);
    EXPECT_EQ(presenter.horizontalScroll(), std::vector<std::int32_t>(4, 0));
}

TEST(PresenterSync, ScrollOffsetsReachTheRecordingRecordUpToItsTables) {
    // More textures than the record's 256 entries: the tables follow the
    // provider, the record takes the first 256.
    std::vector<TextureRecord> records(300, TextureRecord{0x1111, false, {1}, {}, {}, {0}, 0, 0});
    TextureTestArchives archives(TextureTestArchives::Encode(records),
                                 {{1, TextureSpriteLayout(64, 64, {0x808080, 0x202020}, false)}});
    TextureProvider provider(archives.textures.archive(), archives.sprites.archive(), 20, 1.0, 64);
    SyncIdleApplication application;
    GpuRenderer renderer(application);
    FramePresenter presenter;
    presenter.setRenderer(&renderer);

    ASSERT_TRUE(presenter.syncPalette(false, true, provider));
    ASSERT_EQ(presenter.horizontalScroll().size(), 300u);
    for (const std::int32_t id : {0, 7, 255, 299}) {
        provider.getTexture(id)->m_horizontalOffset = id % 128;
        provider.getTexture(id)->m_verticalOffset = 127 - id % 128;
    }
    presenter.syncTextureScroll(provider);
    EXPECT_EQ(presenter.horizontalScroll()[299], 299 % 128);
    EXPECT_EQ(presenter.verticalScroll()[7], 120);
    const GpuFrameRecord& record = renderer.RecordingRecord();
    EXPECT_EQ(record.textureScrollU[7], 7);
    EXPECT_EQ(record.textureScrollV[7], 120);
    EXPECT_EQ(record.textureScrollU[255], 127);
    EXPECT_EQ(record.textureScrollV[0], 127);
    EXPECT_EQ(record.textureScrollU[1], 0);
}

// A rasteriser over a new renderer, whose colour table is black, has the
// presenter send its palette again, though it sent it to an earlier one.
TEST(PresenterSync, ANewRendererHasThePaletteSentAgain) {
    SyncIdleApplication application;
    GpuRenderer renderer(application);
    FramePresenter presenter;
    presenter.setPaletteDirty(false);
    test::FixedRenderTargets targets;
    const GpuRasteriser3D raster(renderer, targets, presenter);
    EXPECT_TRUE(presenter.paletteDirty());
}

TEST(PresenterSync, BrightnessMarksThePaletteOnlyWithAProvider) {
    FramePresenter presenter;
    presenter.setPaletteDirty(false);
    presenter.setBrightness(0.7f);
    EXPECT_FLOAT_EQ(presenter.brightness(), 0.7f);
    EXPECT_FALSE(presenter.paletteDirty());

    TextureTestArchives archives({}, {});
    auto provider = std::make_shared<TextureProvider>(archives.textures.archive(),
                                                      archives.sprites.archive(), 20, 1.0, 64);
    Rasteriser3D::setTextureProvider(provider);
    presenter.setBrightness(0.9f);
    EXPECT_TRUE(presenter.paletteDirty());
    Rasteriser3D::setTextureProvider(nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
