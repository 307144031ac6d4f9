// The 800-component interface frame at 765 x 503 drawn by the real
// interface draw path (InterfaceDrawer over a component list: a 100-line
// text box, a sprite tiled across the top, 28 object slots with their
// count lines, about 740 rectangles plain and blended, filled and framed,
// and a 500-face model drawn by the software model renderer), beside a
// reference in the same run: the same toolkit draws and the same model draw
// made straight from a flat list collected once, without the tree walk,
// clips, slots or host look-ups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../scene/LitGridModel.h"
#include "BenchInterfaceHost.h"
#include "core/MarkupText.h"
#include "core/Rect.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareSceneRenderer.h"

namespace {

using namespace mrth::tarnwick;
using mrth::bench::AddComponent;
using mrth::bench::BenchInterfaceHost;

// The flat-list reference passes these same constants to its clips and its model draw, so a change
// here moves both benchmarks together.
constexpr std::int32_t Width = 765;
constexpr std::int32_t Height = 503;
constexpr std::int32_t Components = 800;
constexpr std::int32_t ModelPitch = 300;
constexpr std::int32_t ModelYaw = 300;
constexpr std::int32_t ModelZoom = 2400;

// One raster shared by the 2D toolkit and the 3D rasteriser, so model triangles and interface
// pixels land in the same array. Members are built in the order they are declared: pixels has to
// stay ahead of toolkit and rasteriser, and rasteriser ahead of scene, because each later one is
// constructed from an earlier one.
struct Canvas {
    Canvas()
        : pixels(mrth::SharedArray<std::uint32_t>::Make(std::size_t{Width} * Height, 0)),
          toolkit(pixels, Width, Height),
          rasteriser(pixels, Width, Height),
          scene(rasteriser) {}
    mrth::SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
    SoftwareRasteriser3D rasteriser;
    SoftwareSceneRenderer scene;
};

// The bench host with the model drawn as the client draws a component's
// plain model.
class FrameHost final : public BenchInterfaceHost {
public:
    // Keeps only a reference to the canvas, so the canvas has to outlive the host; the model is
    // shared and kept alive here.
    FrameHost(Canvas& canvas, std::shared_ptr<const Model> model)
        : m_canvas(canvas), m_model(std::move(model)) {}

    void drawComponentModel(Component& c, std::int32_t x, std::int32_t y, bool, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) override {
        // The mask wraps the angle into 0 to 2047, the range used to index the sine and cosine
        // tables, so a negative or larger angle still reads a valid entry.
        const std::int32_t angle = c.modelAngleX & 0x7FF;
        // The zoom is split by the pitch into a vertical part, sy, and a depth part, sz. The
        // product is shifted down by 16 to drop the fraction bits of the table entry, which is why
        // the multiplication comes first: shifting the entry alone would lose nearly all of it.
        const std::int32_t sy = (Rasteriser3D::getSineTable()[angle] * c.modelZoom) >> 16;
        const std::int32_t sz = (Rasteriser3D::getCosineTable()[angle] * c.modelZoom) >> 16;
        Rasteriser3D& r = m_canvas.scene.getRasteriser();
        // The model is projected around the middle of its component's box. The centre belongs to
        // the rasteriser and not to the draw call, so it is set just before the draw and reset
        // just after, and no later draw inherits it.
        r.setCentre(x + c.width / 2, y + c.height / 2);
        m_canvas.scene.getModelRenderer().drawModel(*m_model, 0, c.modelAngleZ, c.modelAngleY,
                                                    c.modelAngleX, c.modelOffsetX,
                                                    c.modelOffsetY + sy, c.modelOffsetY + sz);
        r.resetCentre();
    }
    void setInterfaceRasteriserClip(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom) override {
        // The rasteriser has a clip of its own beside the toolkit's, so the drawer's clip changes
        // have to be passed on here or a model could draw outside its layer.
        m_canvas.rasteriser.setClip(left, top, right, bottom);
        m_canvas.rasteriser.applyClip();
    }
    const Model& model() const { return *m_model; }

private:
    Canvas& m_canvas;
    std::shared_ptr<const Model> m_model;
};

// The order of the calls is the painting order: the model and tiles go down first and the
// rectangles last, over everything else. The single root layer sits at 0, 0 and covers the whole
// canvas, so a child's own x and y are also its canvas position; Collect relies on that when it
// copies them unchanged.
void BuildFrame(FrameHost& host) {
    const std::int32_t id = AddComponent(host, Component::TypeLayer, 0, 0, Width, Height, -1)->id;
    ComponentHandle model = AddComponent(host, Component::TypeModel, 600, 380, 100, 100, id);
    model->modelId = 1;
    model->modelAngleX = ModelPitch;
    model->modelAngleZ = ModelYaw;
    model->modelZoom = ModelZoom;
    ComponentHandle tiles = AddComponent(host, Component::TypeSprite, 0, 0, Width, 64, id);
    tiles->tiling = true;
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "Line " + std::to_string(i) + " of the text box<br>";
    // At 12 pixels a line the 100 lines need 1200 rows, and the box starts at row 70 of a 503-row
    // canvas, so more than half of the text falls below the raster and has to be clipped.
    ComponentHandle box = AddComponent(host, Component::TypeText, 20, 70, 300, 1400, id);
    box->text = lines;
    box->lineHeight = 12;
    // Four columns 42 apart and seven rows 36 apart: slot 27 lands at x 340 + 3 * 42 = 466, y 70 +
    // 6 * 36 = 286, with quantity 27001. The count is added right after its slot at the same
    // position, so it is drawn over the icon.
    for (std::int32_t i = 0; i < 28; ++i) {
        const std::int32_t x = 340 + (i % 4) * 42;
        const std::int32_t y = 70 + (i / 4) * 36;
        ComponentHandle slot = AddComponent(host, Component::TypeSprite, x, y, 36, 32, id);
        slot->objectId = 100 + i;
        slot->objectQuantity = 1000 * i + 1;
        ComponentHandle count = AddComponent(host, Component::TypeText, x, y, 36, 12, id);
        count->objectId = 100 + i;
        count->objectQuantity = 1000 * i + 1;
    }
    // Ends only because AddComponent grows host.list. The calls above add 60 components, which
    // leaves 740 rectangles when the list starts empty.
    while (host.list.size() < static_cast<std::size_t>(Components)) {
        const auto n = static_cast<std::int32_t>(host.list.size());
        // The remainders keep every rectangle wholly on the canvas: x is at most 724 and the width
        // 40, y at most 482 and the height 20. For n = 60, x is 2220 % 725 = 45 and y is 3180 %
        // 483 = 282.
        ComponentHandle r = AddComponent(host, Component::TypeRectangle, (n * 37) % (Width - 40),
                                         (n * 53) % (Height - 20), 40, 20, id);
        // Parity picks filled or framed and divisibility by 3 picks blended or plain, so all four
        // combinations occur: n = 60 is filled and blended, 61 framed and plain, 62 filled and
        // plain, 63 framed and blended.
        r->filled = n % 2 == 0;
        r->transparency = n % 3 == 0 ? 100 : 0;
    }
}

// The canvas is declared before the host because the host holds a reference to it. Moving or
// copying a Loaded would leave that reference on the old canvas, so Load builds it in place on the
// heap.
struct Loaded {
    Canvas canvas;
    FrameHost host;
    explicit Loaded(std::shared_ptr<const Model> model) : host(canvas, std::move(model)) {
        BuildFrame(host);
    }
};

// Sets up the static rasteriser tables before anything draws, then builds the scene; both
// benchmarks start here and so get the same frame. On a null return the run is already marked as
// skipped, and the caller has to return without using the result.
std::unique_ptr<Loaded> Load(benchmark::State& state) {
    Rasteriser3D::initTables();
    Rasteriser3D::setBrightness(0.8);
    std::shared_ptr<Model> model = mrth::bench::LitGridModel();
    if (!model) {
        state.SkipWithError("model did not decode");
        return nullptr;
    }
    return std::make_unique<Loaded>(std::move(model));
}

void BM_Interface800Frame(benchmark::State& state) {
    const auto loaded = Load(state);
    if (!loaded) return;
    // Lives outside the loop, so what the drawer keeps between frames carries over from one
    // iteration to the next, while the drawer itself is made anew each time.
    InterfaceFrameState frame;
    Canvas& canvas = loaded->canvas;
    for (auto _ : state) {
        // Blended rectangles mix with what is already in the raster, so without the clear each
        // frame would start from the last one and differ from it.
        canvas.toolkit.Clear();
        InterfaceDrawer(loaded->host, canvas.toolkit, frame).drawRoot(1, Width, Height);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["components"] = static_cast<double>(loaded->host.list.size());
}
BENCHMARK(BM_Interface800Frame)->Unit(benchmark::kMicrosecond);

// What the frame draws, as a flat list in the list's order (the
// reference's input).
struct FlatDraw {
    enum Kind : std::uint8_t { Fill, FillAlpha, Frame, FrameAlpha, SpriteAt, Tiles, Text, ModelAt };
    Kind kind;
    std::int32_t x, y, width, height;
    std::uint32_t rgb;
    std::int32_t alpha;
    // Borrowed from the host's icon or tile, so a draw must not outlive the host it was collected
    // from. It is null for every kind except SpriteAt and Tiles.
    const Sprite* sprite;
    std::string text;
    std::int32_t lineHeight;
};

// Resolves once, outside the timed loop, the choices the drawer has to make on every frame: which
// kind of draw, which sprite and which text.
std::vector<FlatDraw> Collect(const FrameHost& host) {
    std::vector<FlatDraw> draws;
    for (const ComponentHandle& handle : host.list) {
        const Component& c = *handle;
        FlatDraw d{FlatDraw::Fill,
                   c.x,
                   c.y,
                   c.width,
                   c.height,
                   static_cast<std::uint32_t>(c.colour),
                   255 - c.transparency,
                   nullptr,
                   {},
                   0};
        switch (c.type) {
            case Component::TypeRectangle:
                d.kind = c.filled ? (c.transparency == 0 ? FlatDraw::Fill : FlatDraw::FillAlpha)
                                  : (c.transparency == 0 ? FlatDraw::Frame : FlatDraw::FrameAlpha);
                break;
            case Component::TypeSprite:
                d.kind = c.tiling ? FlatDraw::Tiles : FlatDraw::SpriteAt;
                // An object id other than -1 marks an inventory slot, which shows the icon; the
                // component tiled across the top has none and shows the tile.
                d.sprite = c.objectId != -1 ? host.icon.get() : host.tile.get();
                break;
            case Component::TypeText:
                d.kind = FlatDraw::Text;
                // Has to build the same string the drawer shows for an object's count line, or the
                // pixel check in BM_Interface800FlatList fails and the run is skipped.
                d.text = c.objectId != -1 ? mrth::ColourTag(0xFF9040) + "Object</col> x" +
                                                formatObjectCount(c.objectQuantity)
                                          : c.text;
                d.lineHeight = c.lineHeight;
                break;
            case Component::TypeModel:
                d.kind = FlatDraw::ModelAt;
                break;
            default:
                // Continues the outer loop and so skips the push: the root layer draws nothing
                // itself and gets no entry, which makes the list one shorter than the component
                // list.
                continue;
        }
        draws.push_back(std::move(d));
    }
    return draws;
}

// Reference: the same draws from the flat list.
void BM_Interface800FlatList(benchmark::State& state) {
    const auto loaded = Load(state);
    if (!loaded) return;
    Canvas& canvas = loaded->canvas;
    const FrameHost& host = loaded->host;
    const std::vector<FlatDraw> draws = Collect(host);
    const Font& font = *host.font;
    const Model& model = host.model();
    SoftwarePixToolkit& toolkit = canvas.toolkit;
    ModelRenderer& models = canvas.scene.getModelRenderer();
    // The same split as in drawComponentModel, worked out once. The mask can be left out because
    // ModelPitch, 300, is already below 2048.
    const std::int32_t sy = (Rasteriser3D::getSineTable()[ModelPitch] * ModelZoom) >> 16;
    const std::int32_t sz = (Rasteriser3D::getCosineTable()[ModelPitch] * ModelZoom) >> 16;
    const auto drawFlat = [&] {
        toolkit.Clear();
        // Both clips are set again on each pass, so the result does not depend on what an earlier
        // drawer run or tile draw left behind.
        toolkit.SetClip(0, 0, Width, Height);
        canvas.rasteriser.setClip(0, 0, Width, Height);
        canvas.rasteriser.applyClip();
        for (const FlatDraw& d : draws) {
            switch (d.kind) {
                case FlatDraw::Fill:
                    toolkit.FillRect(d.x, d.y, d.width, d.height, d.rgb);
                    break;
                case FlatDraw::FillAlpha:
                    toolkit.FillRectAlpha(d.x, d.y, d.width, d.height, d.rgb, d.alpha);
                    break;
                case FlatDraw::Frame:
                    toolkit.DrawRect(d.x, d.y, d.width, d.height, d.rgb);
                    break;
                case FlatDraw::FrameAlpha:
                    toolkit.DrawRectAlpha(d.x, d.y, d.width, d.height, d.rgb, d.alpha);
                    break;
                case FlatDraw::SpriteAt:
                    toolkit.DrawSprite(*d.sprite, d.x, d.y);
                    break;
                case FlatDraw::Tiles:
                    // The last column and row of tiles can reach past the box, so the clip cuts
                    // them at its edge. It has to be widened again afterwards, or everything later
                    // in the list would be confined to the top 64 rows.
                    toolkit.SetClip(d.x, d.y, d.x + d.width, d.y + d.height);
                    for (std::int32_t tx = d.x; tx < d.x + d.width; tx += d.sprite->m_width)
                        for (std::int32_t ty = d.y; ty < d.y + d.height; ty += d.sprite->m_height)
                            toolkit.DrawSprite(*d.sprite, tx, ty);
                    toolkit.SetClip(0, 0, Width, Height);
                    break;
                case FlatDraw::Text:
                    font.drawLines(d.text, mrth::Rect(d.x, d.y, d.width, d.height), d.rgb, -1, 0, 0,
                                   d.lineHeight, toolkit);
                    break;
                case FlatDraw::ModelAt:
                    canvas.rasteriser.setCentre(d.x + d.width / 2, d.y + d.height / 2);
                    // The zeros stand for the component's modelAngleY and offsets, which
                    // BuildFrame never sets. If it starts to set them, they have to be passed here
                    // too.
                    models.drawModel(model, 0, ModelYaw, 0, ModelPitch, 0, sy, sz);
                    canvas.rasteriser.resetCentre();
                    break;
            }
        }
    };
    // The list draws what the drawer draws, pixel for pixel.
    InterfaceFrameState frame;
    // No clear is needed first, since the canvas is new and still zero-filled. The result is
    // copied out because drawFlat then overwrites the same raster.
    InterfaceDrawer(loaded->host, toolkit, frame).drawRoot(1, Width, Height);
    const std::vector<std::uint32_t> drawn(canvas.pixels.data(),
                                           canvas.pixels.data() + std::size_t{Width} * Height);
    drawFlat();
    // Checked before the timed loop, so it costs no measured time, and a reference that does
    // different work never reports a figure.
    if (!std::equal(drawn.begin(), drawn.end(), canvas.pixels.data())) {
        state.SkipWithError("the flat list draws other pixels");
        return;
    }
    for (auto _ : state) {
        drawFlat();
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["draws"] = static_cast<double>(draws.size());
}
BENCHMARK(BM_Interface800FlatList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
