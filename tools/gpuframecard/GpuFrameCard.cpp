/*
 * Builds a small fixed scene and takes it through one two-thread frame. DrawGpuFrameCard publishes
 * the sample textures, attaches a CardRenderer to a presenter and supplies a closure that sets up
 * the raster state, calls DrawCardScene and ends the frame. RecordAndShow runs that closure on a
 * second thread while the calling thread presents the result and copies out its pixels. Both
 * threads work on the same presenter, and the locals' order of declaration makes the renderer go
 * before the presenter and the textures last.
 */
#include "gpuframecard/GpuFrameCard.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "rendertest/FramebufferRead.h"
#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/RenderTargetSource.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::test {
namespace {

using tarnwick::SceneCamera;

constexpr std::int32_t Side = GpuFrameCardSide;
constexpr std::int32_t Zoom = 200;
// 300 of 2048 steps is about 53 degrees.
constexpr std::int32_t Pitch = 300;     // of the 2048-step circle: looking down
constexpr std::int32_t TextureId = 2;   // one of the builder's sample textures
constexpr std::int32_t TileSize = 128;  // world units

// Asks the presenter for its back frame at each call instead of keeping a frame, so a change of
// back frame is followed. The presenter is borrowed and must outlive this.
class CardTargets final : public tarnwick::RenderTargetSource {
public:
    explicit CardTargets(tarnwick::FramePresenter& presenter) : m_presenter(&presenter) {}
    tarnwick::SoftwareFrame& CurrentFrame() override { return m_presenter->backFrame(); }
    std::int32_t DisplayWidth() const override { return Side; }
    std::int32_t DisplayHeight() const override { return Side; }

private:
    tarnwick::FramePresenter* m_presenter;
};

// Level ground seen from above its middle.
class CardGround final : public tarnwick::SceneGround {
public:
    std::int32_t cornerHeight(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }
    std::int32_t interpolatedHeight(std::int32_t, std::int32_t, std::int32_t) const override {
        return 0;
    }
    // The floor is four tiles of 128 units wide, so an x of 256 is its middle. Up is negative, as
    // in CardBox, which puts -700 above the ground.
    SceneCamera camera() const override { return {2 * TileSize, -TileSize, -700}; }
};

// A box of the given half width and height standing on the ground, its
// sides in two shades of the colour.
std::shared_ptr<tarnwick::Model> CardBox(std::int32_t halfWidth, std::int32_t height,
                                         std::int32_t hue, std::int32_t saturation) {
    // Eight shared corners and five sides of two triangles each give 10 faces. There is no
    // underside, as the box stands on the ground and is seen from above.
    auto model = tarnwick::Model::create();
    // Returns the new vertex's index. The three coordinate arrays and the count must grow
    // together, or the face indices would point at the wrong corners.
    const auto vertex = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
        model->m_vertexX.push_back(x);
        model->m_vertexY.push_back(y);
        model->m_vertexZ.push_back(z);
        return model->m_vertexCount++;
    };
    const auto face = [&](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t light) {
        // Hue sits from bit 10 up, saturation in bits 7 to 9 and light in the low seven bits. Hue
        // 20, saturation 5 and light 70 give 20480 + 640 + 70 = 21190. A light above 127 would
        // spill into the saturation.
        const std::int32_t colour = hue << 10 | saturation << 7 | light;
        model->m_faceA.push_back(a);
        model->m_faceB.push_back(b);
        model->m_faceC.push_back(c);
        model->m_faceColourA.push_back(colour);
        model->m_faceColourB.push_back(colour);
        model->m_faceColourC.push_back(-1);
        ++model->m_faceCount;
    };
    const std::int32_t w = halfWidth;
    std::int32_t v[8];
    // The bits of i choose the corner: bit 0 the right side, bit 1 the top, bit 2 the far side. So
    // corner 5 is (w, 0, w) and corner 6 is (-w, -height, w).
    for (std::int32_t i = 0; i < 8; ++i)
        v[i] = vertex(i & 1 ? w : -w, i & 2 ? -height : 0, i & 4 ? w : -w);
    // Splits along the a-c diagonal, and both halves keep the winding of a, b, c, d. The corners
    // must be given in order round the edge: the near side's 0, 2, 3, 1 becomes triangles 0, 2, 3
    // and 0, 3, 1.
    const auto quad = [&](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                          std::int32_t light) {
        face(a, b, c, light);
        face(a, c, d, light);
    };
    // Wound so that the outside faces the camera.
    quad(v[0], v[2], v[3], v[1], 70);  // near side
    quad(v[4], v[5], v[7], v[6], 50);  // far side
    quad(v[0], v[4], v[6], v[2], 55);  // left
    quad(v[1], v[3], v[7], v[5], 60);  // right
    quad(v[2], v[6], v[7], v[3], 95);  // top
    return model;
}

// Floor, tile highlights and boxes are drawn in that order with the same four view values, so they
// line up with each other. A change of view has to reach every call.
void DrawCardScene(tarnwick::GpuSceneRenderer& scene) {
    const std::int32_t sinPitch = tarnwick::Rasteriser3D::getSineTable()[Pitch];
    const std::int32_t cosPitch = tarnwick::Rasteriser3D::getCosineTable()[Pitch];
    const CardGround ground;
    // A 4 x 4 floor: plain tiles in a gouraud sweep, textured tiles on the
    // diagonal.
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            // Runs from 30 at tile (0, 0) to 102 at tile (3, 3). The brightest corner adds 20,
            // which makes 122 and still fits the seven light bits.
            const std::int32_t light = 30 + 12 * (x + y);
            // One hue per row, from 8 up to 44, at a fixed saturation; the light is merged in per
            // corner.
            const std::int32_t base = (8 + 12 * y) << 10 | 4 << 7;
            const std::int32_t colours[4] = {base | light, base | (light + 10),
                                             base | (light + 20), base | (light + 10)};
            scene.paintTile(ground, 0, sinPitch, cosPitch, 0, 65536, x, y,
                            x == y ? TextureId : -1, colours, 255);
        }
    }
    // A filled highlight over two tiles and a rim-only one around another.
    scene.outlineTiles(ground, 0, {sinPitch, cosPitch, 0, 65536}, 0, 3, 2, 1,
                       {false, 2, 63 << 10 | 7 << 7 | 60, 120});
    // The highlighted tiles, here (3, 0) and above (0, 3) and (1, 3), are ones no box stands on.
    scene.outlineTiles(ground, 0, {sinPitch, cosPitch, 0, 65536}, 3, 0, 1, 1,
                       {true, 3, 42 << 10 | 7 << 7 | 90, 0});

    const SceneCamera eye = ground.camera();
    // Models are placed relative to the camera, whereas the tile calls get the ground and tile
    // numbers. The plain box at x 64 goes in at 64 - 256 = -192, and the ground's height of 0
    // becomes -eye.height.
    const auto place = [&](tarnwick::Model& model, std::int32_t fineX, std::int32_t fineY,
                           const tarnwick::ModelOutline* outline, bool outlineOnly) {
        scene.gpuModels().drawRenderable(model, 0, sinPitch, cosPitch, 0, 65536, fineX - eye.x,
                                         -eye.height, fineY - eye.y, 0, 0, outline, outlineOnly);
    };
    // A plain box, a box with a filled highlight, and an outline-only
    // highlight drawn over a third box.
    const auto plain = CardBox(45, 140, 20, 5);
    const auto filled = CardBox(45, 100, 50, 6);
    const auto outlined = CardBox(40, 180, 5, 6);
    place(*plain, TileSize / 2, TileSize + TileSize / 2, nullptr, false);
    // The same colour packing as the faces, in 16 bits: 61440 + 896 + 80 = 62416. Even the largest
    // hue, saturation and light, 63, 7 and 127, come to just 65535.
    const tarnwick::ModelOutline fill{static_cast<std::uint16_t>(60 << 10 | 7 << 7 | 80), 2, 140,
                                      0};
    place(*filled, 2 * TileSize + TileSize / 2, 2 * TileSize + TileSize / 2, &fill, false);
    place(*outlined, 3 * TileSize + TileSize / 2, TileSize + TileSize / 2, nullptr, false);
    const tarnwick::ModelOutline rim{static_cast<std::uint16_t>(10 << 10 | 7 << 7 | 100), 3, 0, 0};
    // The same model at the same place as the draw before the rim was set up: that one drew the
    // box, this one adds only its outline.
    place(*outlined, 3 * TileSize + TileSize / 2, TileSize + TileSize / 2, &rim, true);
}

}  // namespace

namespace {

// All textures share the first number 0 and count up in the second, in the order of
// SampleTextures(). The third record therefore gets 2, the number in TextureId, so reordering the
// samples changes what the floor shows.
std::vector<ConfigFile> SampleTextureFiles() {
    std::vector<ConfigFile> files;
    std::int32_t id = 0;
    for (const TextureRecord& record : SampleTextures())
        files.push_back({0, id++, EncodeTextureRecord(record)});
    return files;
}

// Numbered the other way round from the textures: each sprite has its own first number, counting
// up from SampleTextureSpriteFirstId, and 0 as the second.
std::vector<ConfigFile> SampleTextureSpriteFiles() {
    std::vector<ConfigFile> files;
    std::int32_t spriteId = SampleTextureSpriteFirstId;
    for (const SpriteArchiveLayout& layout : SampleTextureSprites())
        files.push_back({spriteId++, 0, EncodeSpriteArchive(layout)});
    return files;
}

}  // namespace

// The provider reads both archives, so they have to be declared before it in the class: members
// are built in that order and destroyed in reverse.
SampleTextureSource::SampleTextureSource()
    : m_textures(SampleTextureFiles(), 9, {}),
      m_sprites(SampleTextureSpriteFiles(), 8, {}),
      m_provider(std::make_shared<tarnwick::TextureProvider>(m_textures.archive(),
                                                              m_sprites.archive(), 20, 1.0, 128)) {
    tarnwick::Rasteriser3D::setTextureProvider(m_provider);
}

SampleTextureSource::~SampleTextureSource() {
    // Withdraws the provider only if it is still the published one, so a source set since then
    // stays in place.
    if (tarnwick::Rasteriser3D::getTextureProvider() == m_provider)
        tarnwick::Rasteriser3D::setTextureProvider(nullptr);
}

// The renderer is constructed from the application, which must therefore stay declared first.
// OnFrame is empty because RecordAndShow drives the frame itself.
struct CardRenderer::Parts {
    class CardApplication final : public Application {
    public:
        void OnFrame() override {}
    };
    CardApplication application;
    tarnwick::GpuRenderer renderer{application};
};

// m_renderer points into m_parts, so it relies on m_parts being declared, and thus initialised,
// first.
CardRenderer::CardRenderer(tarnwick::FramePresenter& presenter)
    : m_parts(std::make_unique<Parts>()), m_renderer(&m_parts->renderer), m_presenter(presenter) {
    m_presenter.setRenderer(m_renderer);
    m_renderer->CreateResources();
    m_renderer->SetReady(true);
    // The palette is copied once, here. The rasteriser's tables and brightness must be set before
    // a CardRenderer is made, and a later change of brightness does not reach this copy.
    const std::uint32_t* palette = tarnwick::Rasteriser3D::getHslPalette();
    m_presenter.drawingPalette().assign(palette,
                                        palette + tarnwick::GpuRenderer::PaletteEntries);
}

// The presenter outlives this object, so it is detached here, before m_parts takes the renderer
// away.
CardRenderer::~CardRenderer() {
    m_renderer->DestroyResources();
    m_presenter.setRenderer(nullptr);
}

bool CardRenderer::RecordAndShow(render::ImmediateRenderContext& main, int width, int height,
                                 const std::function<void()>& record, RgbaImage& shown,
                                 std::string& error) {
    // The drawer has to be running before present(), as the two threads meet at the presenter's
    // barrier.
    std::thread drawer(record);
    const bool began = main.BeginFrame(false);
    if (began) (void)m_presenter.present(true);
    // Joined on both paths: destroying a joinable thread ends the process, and record may refer to
    // the caller's locals.
    drawer.join();
    if (!began) {
        error = "the main context did not begin a frame";
        return false;
    }
    // Read before EndFrame, which presents the frame; after that the back buffer's contents can't
    // be relied on.
    ReadFramebuffer(width, height, shown);
    main.EndFrame({});
    return true;
}

bool DrawGpuFrameCard(render::ImmediateRenderContext& main, RgbaImage& shown,
                      std::string& error) {
    // Must come before the CardRenderer, which copies the palette, and before DrawCardScene, which
    // reads the sine and cosine tables.
    tarnwick::Rasteriser3D::initTables();
    tarnwick::Rasteriser3D::setBrightness(0.8);
    // The builder's sample textures: the sync puts them in the atlas.
    const SampleTextureSource textures;

    tarnwick::FramePresenter presenter;
    CardRenderer card(presenter);
    card.renderer().RecordingRecord().windowDrawable = 1;
    tarnwick::PickedTags::begin(-1, -1, false);

    // Written on the drawing thread and read here only after RecordAndShow has joined it, so it
    // needs no lock. It starts false, so a recording that never got that far counts as a failure.
    bool texturesReady = false;
    const auto record = [&] {
        CardTargets targets(presenter);
        tarnwick::GpuRasteriser3D raster(card.renderer(), targets, presenter);
        tarnwick::GpuSceneRenderer scene(raster);
        tarnwick::SoftwareFrame& frame = presenter.backFrame();
        frame.canvasWidth = Side;
        frame.canvasHeight = Side;
        // One value per pixel, 160 x 160 = 25600, all cleared to zero before recording starts.
        frame.pixels = SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Side) * Side);
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
        frame.setDisplayArea(0, 0, Side, Side);
        raster.beginFrame();
        // Asked right after beginFrame and before any tile is drawn, so it tells whether the
        // textures were in place for this very frame.
        texturesReady = !raster.texturesDirty();
        raster.setViewportArea(0, 0, 0, 0, Side, Side);
        raster.setViewport(0, 0, Side, Side);
        raster.setZoom(Zoom, 0);
        raster.setDrawDistance(25);
        scene.beginScene(1, false);
        DrawCardScene(scene);
        (void)presenter.endFrame();
    };
    if (!card.RecordAndShow(main, Side, Side, record, shown, error)) return false;
    // By now shown already holds the frame that was read back, even though the result is false.
    if (!texturesReady) {
        error = "the textures did not reach the atlas";
        return false;
    }
    return true;
}

}  // namespace mrth::test
