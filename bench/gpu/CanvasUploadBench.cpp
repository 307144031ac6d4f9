// The main thread's share of every frame: the 1280 x 720 canvas written
// into the upload texture (whole, or by tiles through a pixel-unpack
// buffer), its vertices written, and the canvas drawn into the back buffer
// (llvmpipe, so the GPU's work is CPU time here), in real time, the work
// finished each frame. The direct path with a canvas that stays the same
// (nothing to send), one that changes everywhere each frame, and one whose
// 64 x 64 corner changes. References: memcpy of the canvas's bytes, and a
// bare glTexSubImage2D of the whole canvas with one textured quad drawn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/Application.h"
#include "rendertest/BenchMainContext.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace {

constexpr std::int32_t Width = 1280;
constexpr std::int32_t Height = 720;

class IdleApplication final : public mrth::Application {
public:
    void OnFrame() override {}
};

// One hidden window with its main context and one renderer for the run.
struct Device {
    Device() : window(mrth::test::CreateBenchMainContext(64, false)), renderer(application) {
        mrth::render::GetRenderDevice()->MutableCaps().asyncProgramCreation = false;
        renderer.CreateResources();
        renderer.EnsureUiTargets(Width, Height);
        renderer.SetCanvasPlacement(0, 0, 64, 64);
    }
    std::unique_ptr<mrth::os::OsGlWindow> window;
    IdleApplication application;
    mrth::tarnwick::GpuRenderer renderer;
};

// One device a process: both canvas benchmarks share it.
Device& TheDevice() {
    static Device device;
    return device;
}

enum class Change { Still, Everywhere, Corner };

void BM_CanvasUploadAndDraw(benchmark::State& state) {
    const auto change = static_cast<Change>(state.range(0));
    Device& device = TheDevice();
    device.renderer.SetUsePixelUnpackBuffers(false);
    mrth::render::ImmediateRenderContext& context = *mrth::render::GetRenderDevice()->MainContext();
    // Three canvases in turn, made before the timing: each of the two
    // textures is then handed one unlike what it holds every frame.
    std::vector<std::vector<std::uint32_t>> canvases(
        3, std::vector<std::uint32_t>(static_cast<std::size_t>(Width) * Height, 0xFF336699u));
    for (std::uint32_t i = 0; i < canvases.size(); ++i) {
        if (change == Change::Everywhere) {
            std::fill(canvases[i].begin(), canvases[i].end(), 0xFF000000u | i);
        } else if (change == Change::Corner) {
            for (std::int32_t y = 0; y < 64; ++y) {
                std::fill_n(canvases[i].begin() + static_cast<std::ptrdiff_t>(y) * Width, 64,
                            0xFF000000u | i);
            }
        }
    }
    std::size_t frame = 0;
    for (auto _ : state) {
        const std::vector<std::uint32_t>& canvas = canvases[frame++ % canvases.size()];
        if (!context.BeginFrame(false)) state.SkipWithError("no device frame");
        device.renderer.UploadDirtyTiles(canvas.data());
        device.renderer.FinishUpload();
        device.renderer.DrawFrame();
        context.EndFrame({});
        context.Finish();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_CanvasUploadAndDraw)
    ->ArgName("change")
    ->Arg(static_cast<int>(Change::Still))
    ->Arg(static_cast<int>(Change::Everywhere))
    ->Arg(static_cast<int>(Change::Corner))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The tile path on an interface-like canvas: a band of panels along the
// bottom and one down the right (about a quarter of the tiles), the rest
// transparent. Every empty tile is scanned each frame.
void BM_CanvasTilePathUploadAndDraw(benchmark::State& state) {
    Device& device = TheDevice();
    device.renderer.SetUsePixelUnpackBuffers(true);
    mrth::render::ImmediateRenderContext& context = *mrth::render::GetRenderDevice()->MainContext();
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width) * Height, 0u);
    for (std::int32_t y = 0; y < Height; ++y) {
        for (std::int32_t x = 0; x < Width; ++x) {
            if (y >= Height - 160 || x >= Width - 224) {
                canvas[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)] =
                    0xFF336699u;
            }
        }
    }
    for (auto _ : state) {
        if (!context.BeginFrame(false)) state.SkipWithError("no device frame");
        device.renderer.EnsureUiTargets(Width, Height);
        device.renderer.BeginUpload();
        device.renderer.UploadDirtyTiles(canvas.data());
        device.renderer.FinishUpload();
        device.renderer.DrawFrame();
        context.EndFrame({});
        context.Finish();
    }
    device.renderer.SetUsePixelUnpackBuffers(false);
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_CanvasTilePathUploadAndDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReferenceCanvasMemcpy(benchmark::State& state) {
    const std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width) * Height, 1u);
    std::vector<std::uint32_t> copy(canvas.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), canvas.data(), canvas.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_ReferenceCanvasMemcpy)->Unit(benchmark::kMicrosecond);

// The bare GL of a frame's canvas: the whole canvas into a texture of its
// own with glTexSubImage2D, and one quad sampling it drawn over the same
// window, straight through the dispatch table (the state cache's bindings
// are put back after).
GLuint CompiledProgram() {
    const char* const vertex =
        "#version 330\nout vec2 uv;\nvoid main() {\n"
        "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);\n"
        "  uv = p * 0.5 + 0.5;\n  gl_Position = vec4(p, 0.0, 1.0);\n}\n";
    const char* const fragment =
        "#version 330\nuniform sampler2D canvas;\nin vec2 uv;\nout vec4 colour;\n"
        "void main() { colour = texture(canvas, uv); }\n";
    using mrth::render::gl;
    const GLuint vs = gl.CreateShader(GL_VERTEX_SHADER);
    gl.ShaderSource(vs, 1, &vertex, nullptr);
    gl.CompileShader(vs);
    const GLuint fs = gl.CreateShader(GL_FRAGMENT_SHADER);
    gl.ShaderSource(fs, 1, &fragment, nullptr);
    gl.CompileShader(fs);
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    return program;
}

void BM_ReferenceTexSubImageAndQuad(benchmark::State& state) {
    using mrth::render::gl;
    (void)TheDevice();
    mrth::render::ImmediateRenderContext& context = *mrth::render::GetRenderDevice()->MainContext();
    const std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width) * Height, 0xFF336699u);
    GLuint texture = 0;
    GLuint vertexArray = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, Width, Height);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.GenVertexArrays(1, &vertexArray);
    const GLuint program = CompiledProgram();
    for (auto _ : state) {
        if (!context.BeginFrame(false)) state.SkipWithError("no device frame");
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, canvas.data());
        gl.UseProgram(program);
        gl.BindVertexArray(vertexArray);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        context.EndFrame({});
        context.Finish();
    }
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteProgram(program);
    gl.DeleteVertexArrays(1, &vertexArray);
    gl.DeleteTextures(1, &texture);
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_ReferenceTexSubImageAndQuad)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// The model emitter benchmark shares this main (ModelEmitBench.cpp).
BENCHMARK_MAIN();
