// A drawn frame of the open console while it holds its whole 1 MiB of
// output, beside drawing just the lines it shows with Font::drawLines:
// the output's length must not cost a frame anything; the same for a 1 MiB
// line in its input. And the snow at its 1000 flakes, beside the 1000
// blended 2 x 2 fills its flakes are.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "console/ConsoleSnow.h"
#include "console/client/VethraClientConsole.h"
#include "core/LcgRandom.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"

namespace {

using mrth::Rect;
using mrth::tarnwick::Font;
using mrth::tarnwick::SoftwarePixToolkit;

constexpr std::int32_t CanvasWidth = 765;
constexpr std::int32_t CanvasHeight = 503;
constexpr std::size_t ViewLineBytes = 80;
constexpr std::int32_t Flakes = 1000;

std::shared_ptr<const Font> ConsoleFont() {
    const mrth::test::SampleFontFiles files =
        mrth::test::SampleFont(mrth::VethraClientConsole::ConsoleFontId);
    return mrth::tarnwick::decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs),
                                      files.metrics);
}

// Words, so that a line fits the output's width as typed output does.
std::string OutputText(std::size_t index) {
    std::string line = "line " + std::to_string(index) + ":";
    while (line.size() < ViewLineBytes) line += " text";
    line.resize(ViewLineBytes);
    return line;
}

struct FrameCanvas {
    SoftwarePixToolkit toolkit{mrth::SharedArray<std::uint32_t>::Make(CanvasWidth * CanvasHeight),
                               CanvasWidth, CanvasHeight};
};

void BM_ConsoleFrameWithFullOutput(benchmark::State& state) {
    mrth::ErrorReporter reporter;
    mrth::tarnwick::Client client(reporter);
    mrth::VethraClientConsole console(client);
    console.SetWinter(false);
    console.SetFont(ConsoleFont());
    console.Toggle();
    FrameCanvas canvas;
    console.DrawInto(canvas.toolkit, {0, 0, CanvasWidth, CanvasHeight});
    for (std::size_t i = 0; console.TotalText() + ViewLineBytes <= mrth::DevConsole::OutputBudgetBytes;
         ++i)
        console.AddOutputLine(OutputText(i), mrth::ConsoleLevel::Info);
    for (auto _ : state) {
        console.DrawInto(canvas.toolkit, {0, 0, CanvasWidth, CanvasHeight});
        benchmark::DoNotOptimize(canvas.toolkit.RasterPixels());
    }
    state.counters["lines"] = static_cast<double>(console.Output().size());
}
BENCHMARK(BM_ConsoleFrameWithFullOutput)->Unit(benchmark::kMicrosecond);

// What the frame above shows of its output: the newest lines that fit,
// each in its box, as the output panel lays them out.
void BM_DrawLinesOfTheVisibleReference(benchmark::State& state) {
    const std::shared_ptr<const Font> font = ConsoleFont();
    const std::int32_t lineHeight = font->ascent() + font->descent();
    // The default bounds' output panel: 466 wide inside, its rows above
    // the input panel.
    const Rect inner(9, 1, 466, 200 - (lineHeight + 8) - 2 - 8);
    const std::int32_t rows = inner.height / lineHeight + 1;
    FrameCanvas canvas;
    for (auto _ : state) {
        canvas.toolkit.SetClip(inner.x, inner.y, inner.x + inner.width, inner.y + inner.height);
        for (std::int32_t row = 0; row < rows; ++row) {
            const Rect box(inner.x, inner.y + inner.height - (row + 1) * lineHeight, inner.width,
                           lineHeight);
            (void)font->drawLines(OutputText(static_cast<std::size_t>(row)), box, 0xE0E0E0,
                                  static_cast<std::int32_t>(0xFF000000), 0, 0, lineHeight,
                                  canvas.toolkit);
        }
        canvas.toolkit.ResetClip();
        benchmark::DoNotOptimize(canvas.toolkit.RasterPixels());
    }
}
BENCHMARK(BM_DrawLinesOfTheVisibleReference)->Unit(benchmark::kMicrosecond);

// A drawn frame of the open console while a pasted line of 1 MiB sits in
// its input, the cursor at its end, beside the same frame with just the
// characters the input panel shows: the line's length must not cost a frame
// anything. Both frames are checked to give the same pixels first.
constexpr std::size_t PastedLineBytes = 1024 * 1024;
// More than the default bounds' input panel holds.
constexpr std::size_t ShownLineBytes = 600;

std::string PastedLine(std::size_t bytes) {
    std::string line;
    while (line.size() < bytes) line += "give 995 <1000> coins; ";
    line.resize(bytes);
    return line;
}

struct InputLineFrame {
    explicit InputLineFrame(std::size_t lineBytes) : console(client) {
        console.SetWinter(false);
        console.SetFont(ConsoleFont());
        console.Toggle();
        for (std::size_t i = 0; i < 40; ++i)
            console.AddOutputLine(OutputText(i), mrth::ConsoleLevel::Info);
        console.InputLine().SetText(PastedLine(lineBytes));
        console.InputLine().End();
    }
    const std::uint32_t* Draw() {
        console.DrawInto(canvas.toolkit, {0, 0, CanvasWidth, CanvasHeight});
        return canvas.toolkit.RasterPixels();
    }

    mrth::ErrorReporter reporter;
    mrth::tarnwick::Client client{reporter};
    mrth::VethraClientConsole console;
    FrameCanvas canvas;
};

bool SameFrames(InputLineFrame& a, InputLineFrame& b) {
    const std::uint32_t* first = a.Draw();
    const std::uint32_t* second = b.Draw();
    return std::equal(first, first + CanvasWidth * CanvasHeight, second);
}

void RunInputLineFrame(benchmark::State& state, std::size_t lineBytes) {
    InputLineFrame frame(lineBytes);
    InputLineFrame shown(ShownLineBytes);
    if (!SameFrames(frame, shown)) {
        state.SkipWithError("the frames differ from the shown part's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(frame.Draw());
    state.counters["line_bytes"] = static_cast<double>(lineBytes);
}

void BM_ConsoleFrameWithPastedInputLine(benchmark::State& state) {
    RunInputLineFrame(state, PastedLineBytes);
}
BENCHMARK(BM_ConsoleFrameWithPastedInputLine)->Unit(benchmark::kMicrosecond);

void BM_ConsoleFrameWithTheShownPartReference(benchmark::State& state) {
    RunInputLineFrame(state, ShownLineBytes);
}
BENCHMARK(BM_ConsoleFrameWithTheShownPartReference)->Unit(benchmark::kMicrosecond);

class ToolkitSnowCanvas final : public mrth::ConsoleSnowCanvas {
public:
    explicit ToolkitSnowCanvas(SoftwarePixToolkit& toolkit) : m_toolkit(toolkit) {}
    void FillRectAlpha(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::uint32_t rgb, std::int32_t alpha) override {
        m_toolkit.FillRectAlpha(x, y, w, h, rgb, alpha);
    }
    void DrawLineAlpha(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t rgb, std::int32_t alpha) override {
        m_toolkit.DrawLineAlpha(x0, y0, x1, y1, rgb, alpha);
    }

private:
    SoftwarePixToolkit& m_toolkit;
};

// The snow's benchmarks draw on a canvas this deep: flakes take about 20 s
// to cross it, so at 100 a second the pool fills with every flake on it
// before the first lands.
constexpr std::int32_t SnowWidth = 482;
constexpr std::int32_t SnowHeight = 1200;
constexpr int SnowWarmUpFrames = 900;

struct SnowCanvas {
    SoftwarePixToolkit toolkit{mrth::SharedArray<std::uint32_t>::Make(SnowWidth * SnowHeight),
                               SnowWidth, SnowHeight};
};

// A frame of 20 ms from the same full pool each time (copied in place: no
// allocation). The drifts, which grow for as long as the console stays
// open, are not part of it: they cost at most one blended fill of the area.
void BM_SnowFrameAtAThousandFlakes(benchmark::State& state) {
    mrth::SetLcgSeed(4321);
    mrth::ConsoleSnow prepared(1);
    SnowCanvas canvas;
    ToolkitSnowCanvas target(canvas.toolkit);
    std::uint64_t now = 1;
    for (int frame = 0; frame < SnowWarmUpFrames; ++frame)
        prepared.Run(now += 20, SnowWidth, SnowHeight, target);
    mrth::ConsoleSnow snow = prepared;
    for (auto _ : state) {
        snow = prepared;
        snow.Run(now + 20, SnowWidth, SnowHeight, target);
        benchmark::DoNotOptimize(canvas.toolkit.RasterPixels());
    }
    state.counters["flakes"] = static_cast<double>(snow.Flakes().size());
}
BENCHMARK(BM_SnowFrameAtAThousandFlakes)->Unit(benchmark::kMicrosecond);

void BM_FillRectAlphaReference(benchmark::State& state) {
    SnowCanvas canvas;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < Flakes; ++i) {
            canvas.toolkit.FillRectAlpha(i * 13 % (SnowWidth - 2), i * 37 % (SnowHeight - 2), 2, 2,
                                         0xFFFFFF, i % 120);
        }
        benchmark::DoNotOptimize(canvas.toolkit.RasterPixels());
    }
}
BENCHMARK(BM_FillRectAlphaReference)->Unit(benchmark::kMicrosecond);

}  // namespace
