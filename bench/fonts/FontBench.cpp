// Text drawing and line breaking, each beside a reference in the same run:
//   a 100-line chat box with markup (colour tags, a shadow) through
//   drawLines, in glyphs/s, beside a plain blitGlyph loop over the same
//   glyphs at the same places without markup or style;
//   breakLines of the same chat text in characters/s, beside a plain scan
//   that sums the advances of its characters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cachebuilder/FontWriter.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace {

using mrth::SharedArray;
using namespace mrth::tarnwick;

constexpr std::int32_t CanvasWidth = 1280;
constexpr std::int32_t CanvasHeight = 720;
constexpr std::int32_t ChatLines = 100;
constexpr std::int32_t BoxWidth = 500;

struct Canvas {
    Canvas()
        : pixels(SharedArray<std::uint32_t>::Make(std::size_t{CanvasWidth} * CanvasHeight, 0)),
          toolkit(pixels, CanvasWidth, CanvasHeight) {}
    SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
};

std::shared_ptr<Font> BenchFont() {
    const mrth::test::SampleFontFiles files = mrth::test::SampleFont(1);
    return decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
}

// 100 chat lines, each a coloured name and a message, joined by "br".
std::string ChatText() {
    std::string text;
    for (std::int32_t i = 0; i < ChatLines; ++i) {
        if (i > 0) text += "<br>";
        text += "<col=00ffff>Player" + std::to_string(i) + ":</col> ";
        text += "Selling <col=ff9040>rune shards</col> at the east bank, line " +
                std::to_string(i) + " of the chat box";
    }
    return text;
}

std::int64_t Glyphs(std::string_view text) {
    std::int64_t count = 0;
    bool inTag = false;
    for (const char c : text) {
        if (c == '<') inTag = true;
        if (!inTag && c != ' ') ++count;
        if (c == '>') inTag = false;
    }
    return count;
}

void BM_ChatBoxDrawLines(benchmark::State& state) {
    Canvas canvas;
    const auto font = BenchFont();
    const std::string text = ChatText();
    const mrth::Rect box(10, 0, BoxWidth, CanvasHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            font->drawLines(text, box, 0xFFFFFF, 0, 0, 0, 7, canvas.toolkit));
        benchmark::ClobberMemory();
    }
    state.counters["glyphs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * Glyphs(text)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChatBoxDrawLines);

// Reference: the same glyphs blitted one after another, twice each (glyph
// and shadow), no markup, no style.
void BM_ChatBoxPlainBlits(benchmark::State& state) {
    Canvas canvas;
    const auto font = BenchFont();
    const std::string text = ChatText();
    std::vector<std::uint8_t> characters;
    bool inTag = false;
    for (const char c : text) {
        if (c == '<') inTag = true;
        if (!inTag && c != ' ') characters.push_back(static_cast<std::uint8_t>(c));
        if (c == '>') inTag = false;
    }
    for (auto _ : state) {
        std::int32_t x = 10;
        std::int32_t y = 0;
        for (const std::uint8_t c : characters) {
            font->blitGlyph(c, x + 1, y + 1, 0, canvas.toolkit);
            font->blitGlyph(c, x, y, 0xFFFFFF, canvas.toolkit);
            x += font->advance(c);
            if (x > BoxWidth) {
                x = 10;
                y = (y + 7) % (CanvasHeight - 8);
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["glyphs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(characters.size()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChatBoxPlainBlits);

void BM_BreakLines(benchmark::State& state) {
    const auto font = BenchFont();
    const std::string text = ChatText();
    const std::int32_t widths[] = {BoxWidth};
    for (auto _ : state) {
        benchmark::DoNotOptimize(font->breakLines(text, widths, LineTable::shared()));
    }
    state.counters["chars/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(text.size()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BreakLines);

// Reference: one pass over the same bytes summing advances.
void BM_AdvanceScan(benchmark::State& state) {
    const auto font = BenchFont();
    const std::string text = ChatText();
    for (auto _ : state) {
        std::int32_t width = 0;
        for (const char c : text) width += font->advance(static_cast<std::uint8_t>(c));
        benchmark::DoNotOptimize(width);
    }
    state.counters["chars/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(text.size()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdvanceScan);

}  // namespace

BENCHMARK_MAIN();
