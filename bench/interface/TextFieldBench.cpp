// Text fields, each beside a reference in the same run:
//   drawing a four-line field of 200 glyphs with a selection in the middle
//   (boxes, three glyph runs, the caret and its shadow), in glyphs/s,
//   beside one plain drawTextFieldGlyphs call over the same glyphs;
//   typing one character into the middle of a 200-glyph field and erasing
//   it again (filter, insert, re-layout, limits, caret, scroll, notices),
//   beside the same insert and erase on the bare layout.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cachebuilder/FontWriter.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextFieldDraw.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace {

using mrth::SharedArray;
using namespace mrth::tarnwick;

constexpr std::int32_t CanvasWidth = 1280;
constexpr std::int32_t CanvasHeight = 720;
constexpr std::int32_t FieldGlyphs = 200;

std::shared_ptr<Font> FieldFont() {
    const mrth::test::SampleFontFiles files = mrth::test::SampleFont(0);
    return decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
}

std::string FieldText() {
    std::string text;
    while (text.size() < FieldGlyphs) text += "some words to wrap ";
    text.resize(FieldGlyphs);
    return text;
}

struct BenchField {
    BenchField() {
        (void)field.setViewSize(300, 60);
        (void)field.setFont(*font);
        (void)field.setWrapWidth(300);
        (void)field.setText(FieldText());
        (void)field.setFocused(true);
        (void)field.setSelection(80, 120);
    }
    std::shared_ptr<Font> font = FieldFont();
    TextField field;
    SharedArray<std::uint32_t> pixels =
        SharedArray<std::uint32_t>::Make(std::size_t{CanvasWidth} * CanvasHeight, 0);
    SoftwarePixToolkit toolkit{pixels, CanvasWidth, CanvasHeight};
};

void BM_DrawTextField(benchmark::State& state) {
    BenchField bench;
    TextFieldBox box{100, 100, 300, 60, 0, 0, 120, 80, true};
    const TextFieldColours colours{0xFFFFFF, 0x000000, 0xFFFF00, 0x3050C0};
    for (auto _ : state) {
        drawTextField(box, colours, bench.field.layout, bench.font.get(), bench.toolkit);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FieldGlyphs);
}
BENCHMARK(BM_DrawTextField);

void BM_DrawGlyphsReference(benchmark::State& state) {
    BenchField bench;
    const GlyphRange all = bench.field.layout.range(0, FieldGlyphs);
    for (auto _ : state) {
        (void)bench.font->drawTextFieldGlyphs(all, 100, 112, 0xFFFFFF, 0x000000, bench.toolkit);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FieldGlyphs);
}
BENCHMARK(BM_DrawGlyphsReference);

void BM_TypeAndErase(benchmark::State& state) {
    BenchField bench;
    (void)bench.field.setSelection(100, 100);
    for (auto _ : state) {
        (void)bench.field.typeChar('k');
        bench.field.deleteBackward();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeAndErase);

void BM_LayoutInsertEraseReference(benchmark::State& state) {
    BenchField bench;
    TextLayout& layout = bench.field.layout;
    const std::uint32_t k[] = {'k'};
    for (auto _ : state) {
        (void)layout.insertChar(k, 100, {}, 0);
        (void)layout.erase(100, 101);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutInsertEraseReference);

}  // namespace

BENCHMARK_MAIN();
