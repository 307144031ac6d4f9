// One frame of the title's loading screen (update on a 16 ms clock step,
// the message, drawing at 765 x 503), beside a reference in the same run:
// the same sprites, rectangles and text drawn straight from a list made
// once, without time lines, tweens or the widget tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Rect.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/login/TitleWidgetScreen.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace {

using mrth::Rect;
using mrth::SharedArray;
using namespace mrth::tarnwick;

// Times a frame of a live widget screen against a replay of the same drawing. RunningScreen steps
// a hand-driven clock that the screen reads through a callback, so both benchmarks start from the
// same state. FlatFrame walks the widget tree once, before timing starts, and turns nested offsets
// and visibility into absolute draws, which BM_FlatListReference then repeats on its own Canvas.
// The gap between the two results is what updating, setting the text and walking the tree cost.
constexpr std::int32_t Width = 765;
constexpr std::int32_t Height = 503;
const std::string Message = "Loading title screen - 37%";

struct Canvas {
    Canvas()
        : pixels(SharedArray<std::uint32_t>::Make(std::size_t{Width} * Height, 0)),
          toolkit(pixels, Width, Height) {}
    // Declared before toolkit because members are initialised in declaration order and toolkit is
    // constructed from these pixels.
    SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
};

// A screen 1,000 ms in: the emblem and every stroke up, the ring turning.
struct RunningScreen {
    // The screen's clock callback captures this, so an instance must stay where it was built: a
    // copy's screen would go on reading the first object's now.
    std::uint64_t now = 1000;
    TitleWidgetScreen screen{[this] { return now; }};

    RunningScreen() {
        screen.build();
        // 65 steps of 16 ms make 1,040 ms, so the clock stands at 2,040 when the constructor ends.
        for (int frame = 0; frame <= 64; ++frame) {
            now += 16;
            screen.update(37);
        }
        screen.setText(Message);
    }
};

struct SpriteDraw {
    // Not owned: the pointer comes from a layer of the screen, which has to outlive the list.
    const Sprite* sprite;
    std::int32_t x, y, alpha, mirror;
};

// What the screen draws now, as a flat list (the reference's input).
struct FlatFrame {
    std::vector<SpriteDraw> sprites;
    std::vector<std::pair<Rect, std::uint32_t>> fills;  // fill ARGB
    std::vector<std::pair<Rect, std::uint32_t>> borders;
    std::vector<Rect> texts;

    // x and y are the absolute origin of the layer, so offsets add up through the recursion: a
    // sprite at (3, 4) in a container at (10, 20) is listed at (13, 24). A hidden container drops
    // its whole subtree, and a null slot fails each cast and is passed over.
    void collect(const WidgetLayer& layer, std::int32_t x, std::int32_t y) {
        for (std::size_t i = 0; i < layer.slotCount(); ++i) {
            const Widget* widget = layer.slot(i);
            if (const auto* c = dynamic_cast<const ContainerWidget*>(widget)) {
                if (c->current().visible)
                    collect(*c->current().layer, x + c->current().x, y + c->current().y);
            } else if (const auto* s = dynamic_cast<const SpriteWidget*>(widget)) {
                const SpriteProperties& p = s->current();
                if (p.visible && p.alpha != 0)
                    sprites.push_back({layer.image(p.image), x + p.x, y + p.y, p.alpha, p.mirror});
            } else if (const auto* r = dynamic_cast<const RectWidget*>(widget)) {
                const RectProperties& p = r->current();
                if (!p.visible) continue;
                // The top byte is the alpha, so a fully transparent border or fill is left out.
                // The rectangle's size is that of its inside: at (10, 10) with 100 x 20, the
                // border is 102 x 22 at (10, 10) and the fill 100 x 20 at (11, 11).
                if (p.border >> 24 != 0)
                    borders.push_back(
                        {Rect{x + p.x, y + p.y, p.width + 2, p.height + 2}, p.border});
                if (p.fill >> 24 != 0)
                    fills.push_back({Rect{x + p.x + 1, y + p.y + 1, p.width, p.height}, p.fill});
            } else if (const auto* t = dynamic_cast<const TextWidget*>(widget)) {
                const TextProperties& p = t->current();
                if (p.visible) texts.push_back(Rect{x + p.x, y + p.y, p.width, p.height});
            }
        }
    }
};

void BM_TitleScreenFrame(benchmark::State& state) {
    Canvas canvas;
    RunningScreen running;
    for (auto _ : state) {
        running.now += 16;
        running.screen.update(37);
        running.screen.setText(Message);
        running.screen.draw(canvas.toolkit, 0, 0);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TitleScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_FlatListReference(benchmark::State& state) {
    Canvas canvas;
    RunningScreen running;
    FlatFrame flat;
    // Collected once, so the animation stays frozen at this frame while the loop runs.
    flat.collect(*running.screen.layer(0), 0, 0);
    const Font& font = *running.screen.font();
    for (auto _ : state) {
        for (const SpriteDraw& d : flat.sprites)
            canvas.toolkit.DrawSpriteRegion(*d.sprite, d.x, d.y, 0, 0, -1, -1, d.alpha, d.mirror);
        // Draws go out grouped by kind, not in tree order. Each ARGB value is split for the
        // toolkit: 0x80FF0000 becomes colour 0xFF0000 with alpha 128.
        for (const auto& [r, argb] : flat.borders)
            canvas.toolkit.DrawRectAlpha(r.x, r.y, r.width, r.height, argb & 0xFFFFFF,
                                         static_cast<std::int32_t>(argb >> 24));
        for (const auto& [r, argb] : flat.fills)
            canvas.toolkit.FillRectAlpha(r.x, r.y, r.width, r.height, argb & 0xFFFFFF,
                                         static_cast<std::int32_t>(argb >> 24));
        for (const Rect& r : flat.texts)
            font.drawLines(Message, r, 0xFFFFFF, 0, 1, 1, font.base(), canvas.toolkit);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlatListReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
