// One interface frame of about 800 components (a 100-line text box, a
// 28-slot object grid with counts, tiled sprites, rectangles and a model)
// drawn through the software toolkit at two canvas sizes, and the sample
// world's game screen drawn by a game client at 1280 x 720 (every chat line
// and inventory slot full), each beside clearing the same raster with
// memset; and the title fire's advance, two blits and a cooling-map
// regeneration beside copying its heat grid with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "BenchInterfaceHost.h"
#include "core/LcgRandom.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "sampleworld/SampleScreenClient.h"
#include "sampleworld/SampleWorldIds.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"
#include "tarnwick/morvith3/login/TitleFlame.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"

namespace {

using namespace mrth::tarnwick;

using mrth::bench::AddComponent;
using mrth::bench::BenchInterfaceHost;

// The host as the game screen has it: the frame-rate overlay on.
struct BenchDrawHost : BenchInterfaceHost {
    BenchDrawHost() {
        showFps = true;
        memory = 1 << 24;
    }
};

// About 800 components over a canvas of width x height.
void BuildFrame(BenchDrawHost& host, std::int32_t width, std::int32_t height) {
    const ComponentHandle root = AddComponent(host, Component::TypeLayer, 0, 0, width, height, -1);
    const std::int32_t id = root->id;
    ComponentHandle overlay = AddComponent(host, Component::TypeInert, width - 120, 0, 120, 40, id);
    overlay->contentType = 1336;
    ComponentHandle model = AddComponent(host, Component::TypeModel, 10, 10, 100, 100, id);
    model->modelId = 1;
    ComponentHandle tiles = AddComponent(host, Component::TypeSprite, 0, 0, width, 64, id);
    tiles->tiling = true;
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "Line " + std::to_string(i) + " of the text box<br>";
    ComponentHandle box = AddComponent(host, Component::TypeText, 20, 120, 300, 1400, id);
    box->text = lines;
    box->lineHeight = 12;
    for (std::int32_t i = 0; i < 28; ++i) {
        ComponentHandle slot = AddComponent(host, Component::TypeSprite, 340 + (i % 4) * 42,
                                            120 + (i / 4) * 36, 36, 32, id);
        slot->objectId = 100 + i;
        slot->objectQuantity = 1000 * i + 1;
        ComponentHandle count = AddComponent(host, Component::TypeText, 340 + (i % 4) * 42,
                                             120 + (i / 4) * 36, 36, 12, id);
        count->objectId = 100 + i;
        count->objectQuantity = 1000 * i + 1;
    }
    while (host.list.size() < 800) {
        const auto n = static_cast<std::int32_t>(host.list.size());
        ComponentHandle r = AddComponent(host, Component::TypeRectangle, (n * 37) % (width - 40),
                                         (n * 53) % (height - 20), 40, 20, id);
        r->filled = n % 2 == 0;
        r->transparency = n % 3 == 0 ? 100 : 0;
    }
}

void BM_InterfaceFrame(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    BenchDrawHost host;
    BuildFrame(host, width, height);
    auto raster = mrth::SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(width * height));
    SoftwarePixToolkit toolkit(raster, width, height);
    InterfaceFrameState frame;
    for (auto _ : state) {
        toolkit.Clear();
        InterfaceDrawer(host, toolkit, frame).drawRoot(1, width, height);
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_InterfaceFrame)->Args({765, 503})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The game screen with a full inventory and a chat box of long lines, as a
// game client at 1280 x 720 draws it; null (the reason in error) when the
// sample world does not build or a packet overran.
std::unique_ptr<mrth::test::SampleScreenClient> OpenFullGameScreen(std::string& error) {
    using Ids = mrth::test::SampleWorldIds;
    auto screen = mrth::test::SampleScreenClient::Open(1280, 720, error);
    if (!screen) return nullptr;
    std::vector<mrth::test::InventorySlot> slots;
    for (int slot = 0; slot < Ids::Inv::CarriedSlots; ++slot)
        slots.push_back(
            {slot, (slot % 2 == 0 ? Ids::Obj::Coins : Ids::Obj::Bread) + 1, 100 * slot + 1});
    bool handled =
        screen->handle(mrth::test::serverpacket::fullInventory(-1, Ids::Inv::Carried, slots));
    screen->cycle();
    for (int line = 0; line < 50; ++line) {
        handled &= screen->handle(mrth::test::serverpacket::gameMessage(
            line % 3 == 0 ? 2 : 0,
            line % 3 == 0 ? std::optional<std::string>("Rowan") : std::nullopt,
            "Line " + std::to_string(line) + " of the chat, long enough to reach across the box"));
    }
    screen->cycle();
    screen->cycle();
    if (!handled) {
        error = "a packet overran";
        return nullptr;
    }
    return screen;
}

// The same screen, or null with the run skipped for the reason.
std::unique_ptr<mrth::test::SampleScreenClient> OpenFullGameScreenOrSkip(benchmark::State& state) {
    std::string error;
    auto screen = OpenFullGameScreen(error);
    if (!screen) state.SkipWithError(error.c_str());
    return screen;
}

// The screen drawn by the client into its canvas (no scene: the view is
// the scene's).
void BM_GameScreenFrame(benchmark::State& state) {
    const auto screen = OpenFullGameScreenOrSkip(state);
    if (!screen) return;
    Client& client = screen->client();
    for (auto _ : state) {
        client.drawInterfaceFrame();
        benchmark::DoNotOptimize(client.renderContext().GetPixToolkit().Raster().data());
    }
}
BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMicrosecond);

// The least work that makes the same frame: the raster cleared with memset,
// then every pixel the frame draws written once, a run of a row at a time,
// copied from the frame drawn once before the run (the frame itself draws
// some pixels more than once: fills under frames, sprites and text).
void BM_GameScreenClearAndDrawnPixels(benchmark::State& state) {
    const auto screen = OpenFullGameScreenOrSkip(state);
    if (!screen) return;
    Client& client = screen->client();
    client.drawInterfaceFrame();
    const PixToolkit& toolkit = client.renderContext().GetPixToolkit();
    const std::span<const std::uint32_t> drawn = toolkit.Raster();
    const std::vector<std::uint32_t> frame(drawn.begin(), drawn.end());
    const auto width = static_cast<std::size_t>(toolkit.Width());
    struct Run {
        std::size_t at;
        std::size_t count;
    };
    std::vector<Run> runs;
    std::size_t pixels = 0;
    for (std::size_t row = 0; row * width < frame.size(); ++row) {
        for (std::size_t x = 0; x < width;) {
            const std::size_t at = row * width + x;
            if (frame[at] == 0) {
                ++x;
                continue;
            }
            std::size_t count = 0;
            while (x + count < width && frame[at + count] != 0) ++count;
            runs.push_back({at, count});
            pixels += count;
            x += count;
        }
    }
    std::vector<std::uint32_t> raster(frame.size());
    for (auto _ : state) {
        std::memset(raster.data(), 0, raster.size() * sizeof(std::uint32_t));
        for (const Run& run : runs)
            std::memcpy(raster.data() + run.at, frame.data() + run.at,
                        run.count * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(raster.data());
        benchmark::ClobberMemory();
    }
    if (raster != frame) state.SkipWithError("the copy differs from the frame");
    state.counters["drawn"] = static_cast<double>(pixels);
    state.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_GameScreenClearAndDrawnPixels)->Unit(benchmark::kMicrosecond);

void BM_RasterMemset(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0) * state.range(1));
    std::vector<std::uint32_t> raster(count);
    for (auto _ : state) {
        std::memset(raster.data(), 0, count * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_RasterMemset)
    ->Args({765, 503})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

// One advance of one cycle and the two blits of a title frame.
void BM_FlameCycle(benchmark::State& state) {
    mrth::SetLcgSeed(17);
    TitleFlame flame({});
    auto raster = mrth::SharedArray<std::uint32_t>::Make(765 * 503);
    SoftwarePixToolkit toolkit(raster, 765, 503);
    std::int32_t clock = 1;
    for (auto _ : state) {
        ++clock;
        flame.draw(-22, clock, toolkit);
        flame.draw(637, clock, toolkit);
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_FlameCycle)->Unit(benchmark::kMicrosecond);

void BM_FlameCoolingMap(benchmark::State& state) {
    mrth::SetLcgSeed(19);
    TitleFlame flame({});
    for (auto _ : state) {
        flame.generateCoolingMap(nullptr);
        benchmark::DoNotOptimize(flame.coolingMap().data());
    }
}
BENCHMARK(BM_FlameCoolingMap)->Unit(benchmark::kMicrosecond);

void BM_FlameGridMemcpy(benchmark::State& state) {
    std::vector<std::int32_t> from(TitleFlame::Cells, 7);
    std::vector<std::int32_t> to(TitleFlame::Cells);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::int32_t));
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_FlameGridMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
