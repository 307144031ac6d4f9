// Item icons drawn cold through the software model renderer: a lit 500-face
// model into a fresh 36 x 32 icon, and a 28-slot inventory rebuilt through
// getObjIconSprite over the builder's objects and real models. Beside each,
// in the same run, the same projected triangles replayed straight into the
// rasteriser from a recording: the cost of the triangle fill alone, which
// the model renderer's transform, culling and ordering add to.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "LitGridModel.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ModelRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleModels.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/OffscreenSoftwareRenderer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareIconRenderer.h"
#include "trianglerecorder/RecordingRasteriser3D.h"

namespace {

using namespace mrth::tarnwick;
using mrth::test::RecordedTriangle;
using mrth::test::RecordingRasteriser3D;

constexpr std::int32_t CameraPitch = 300;
constexpr std::int32_t CameraDistance = 2400;
constexpr std::int32_t InventorySlots = 28;

// The 500-face grid, seen whole within the icon.
std::shared_ptr<Model> FiveHundredFaces() {
    auto model = mrth::bench::LitGridModel();
    if (!model) return nullptr;
    model->scale(48, 48, 48);
    model->resetBounds();
    return model;
}

// The tables and palette made, and the 500-face model; null (the run
// skipped) when it does not decode.
std::shared_ptr<Model> PreparedModel(benchmark::State& state) {
    Rasteriser3D::initTables();
    Rasteriser3D::setBrightness(0.8);
    std::shared_ptr<Model> model = FiveHundredFaces();
    if (!model) state.SkipWithError("model did not decode");
    return model;
}

void DrawIconModel(ModelRenderer& renderer, const Model& model) {
    const std::int32_t s = CameraDistance * Rasteriser3D::getSineTable()[CameraPitch] >> 16;
    const std::int32_t c = CameraDistance * Rasteriser3D::getCosineTable()[CameraPitch] >> 16;
    renderer.drawModel(model, 0, 300, 0, CameraPitch, 0, s, c);
}

// The recorded triangles into a fresh icon, as an icon binds the target.
void ReplayIntoIcon(const std::vector<RecordedTriangle>& recording, SoftwareRasteriser3D& target) {
    Sprite icon(ItemIconWidth, ItemIconHeight);
    target.setTarget(icon.m_pixels, icon.m_width, icon.m_height);
    target.clearBlockColours();
    target.setCentre(16, 16);
    RecordingRasteriser3D::replay(recording, target);
    benchmark::DoNotOptimize(icon.m_pixels.data());
}

void BM_ColdModelIcon(benchmark::State& state) {
    const std::shared_ptr<Model> model = PreparedModel(state);
    if (!model) return;
    SoftwareIconRenderer& renderer = SoftwareIconRenderer::instance();
    SoftwareModelRenderer& models = OffscreenSoftwareRenderer::iconInstance().modelRenderer();
    for (auto _ : state) {
        Sprite icon(ItemIconWidth, ItemIconHeight);
        renderer.bindTarget(icon);
        renderer.setProjectionCentre(16, 16);
        DrawIconModel(models, *model);
        benchmark::DoNotOptimize(icon.m_pixels.data());
    }
    state.counters["faces"] = model->m_faceCount;
}
BENCHMARK(BM_ColdModelIcon);

// The triangles the renderer drew for that icon, replayed.
void BM_ColdModelIconReplayedTriangles(benchmark::State& state) {
    const std::shared_ptr<Model> model = PreparedModel(state);
    if (!model) return;
    RecordingRasteriser3D recording(ItemIconWidth, ItemIconHeight);
    recording.setCentre(16, 16);
    SoftwareModelRenderer recorder(recording);
    DrawIconModel(recorder, *model);
    SoftwareRasteriser3D& target = OffscreenSoftwareRenderer::iconInstance().rasteriser();
    for (auto _ : state) {
        ReplayIntoIcon(recording.triangles(), target);
    }
    state.counters["triangles"] = static_cast<double>(recording.triangles().size());
}
BENCHMARK(BM_ColdModelIconReplayedTriangles);

// The builder's objects and models, cycled over the 28 slots with amounts
// that make each slot its own icon.
struct Inventory {
    Inventory() : config(mrth::test::SampleConfigFiles()), models(ModelFiles(), 7) {
        setObjTypeContext(&config.archive(), &models.archive(), true);
        installIconRenderer(&SoftwareIconRenderer::instance());
    }
    ~Inventory() {
        setObjTypeContext(nullptr, nullptr, false);
        installIconRenderer(nullptr);
        clearItemIcons();
    }
    static std::vector<mrth::test::ConfigFile> ModelFiles() {
        std::vector<mrth::test::ConfigFile> files;
        for (const std::int32_t id : mrth::test::SampleModelIds())
            files.push_back({id, 0, mrth::test::SampleModelFile(id)});
        return files;
    }
    static std::int32_t ObjectOf(std::int32_t slot) {
        static constexpr std::int32_t Objects[] = {0, 4, 5, 7};
        return Objects[slot % 4];
    }
    void rebuild() {
        clearItemIcons();
        for (std::int32_t slot = 0; slot < InventorySlots; ++slot) {
            benchmark::DoNotOptimize(
                getObjIconSprite(ObjectOf(slot), slot + 1, 1, 0x333333, 0, IconCaching::Use, {}));
        }
    }
    mrth::test::InMemoryConfigArchive config;
    mrth::test::InMemoryConfigArchive models;
};

void BM_InventoryRebuild(benchmark::State& state) {
    Rasteriser3D::initTables();
    Rasteriser3D::setBrightness(0.8);
    Inventory inventory;
    for (auto _ : state) inventory.rebuild();
}
BENCHMARK(BM_InventoryRebuild);

// Records the triangles of every icon model drawn, while the software
// renderer still draws the icons.
class TappedIconRenderer final : public IconRenderer {
public:
    TappedIconRenderer() : m_recording(ItemIconWidth, ItemIconHeight), m_models(m_recording) {}
    void bindTarget(Sprite& target) override { inner().bindTarget(target); }
    void setProjectionCentre(std::int32_t x, std::int32_t y) override {
        inner().setProjectionCentre(x, y);
        m_recording.setCentre(x, y);
    }
    TrigTable sineTable() const override { return inner().sineTable(); }
    TrigTable cosineTable() const override { return inner().cosineTable(); }
    void drawModel(const Model& model, const ModelOrientation& angles, std::int32_t x,
                   std::int32_t y, std::int32_t z) override {
        m_recording.clear();
        m_models.drawModel(model, angles.pitch, angles.yaw, angles.roll, angles.cameraPitch, x, y,
                           z);
        m_icons.push_back(m_recording.triangles());
        inner().drawModel(model, angles, x, y, z);
    }
    void drawSprite(const Sprite& sprite, std::int32_t x, std::int32_t y) override {
        inner().drawSprite(sprite, x, y);
    }
    void outline(Sprite& sprite, std::uint32_t colour) override { inner().outline(sprite, colour); }
    void shadow(Sprite& sprite, std::uint32_t colour) override { inner().shadow(sprite, colour); }
    void drawLines(const Font& font, std::string_view text, const TextBox& box) override {
        inner().drawLines(font, text, box);
    }
    const std::vector<std::vector<RecordedTriangle>>& icons() const { return m_icons; }

private:
    static SoftwareIconRenderer& inner() { return SoftwareIconRenderer::instance(); }
    RecordingRasteriser3D m_recording;
    SoftwareModelRenderer m_models;
    std::vector<std::vector<RecordedTriangle>> m_icons;
};

void BM_InventoryRebuildReplayedTriangles(benchmark::State& state) {
    Rasteriser3D::initTables();
    Rasteriser3D::setBrightness(0.8);
    std::vector<std::vector<RecordedTriangle>> icons;
    {
        Inventory inventory;
        TappedIconRenderer tap;
        installIconRenderer(&tap);
        inventory.rebuild();
        installIconRenderer(nullptr);
        icons = tap.icons();
    }
    SoftwareRasteriser3D& target = OffscreenSoftwareRenderer::iconInstance().rasteriser();
    for (auto _ : state) {
        for (const std::vector<RecordedTriangle>& recording : icons) {
            ReplayIntoIcon(recording, target);
        }
    }
    state.counters["icons"] = static_cast<double>(icons.size());
}
BENCHMARK(BM_InventoryRebuildReplayedTriangles);

}  // namespace

BENCHMARK_MAIN();
