// A whole world frame through the recorded main context, in real time: on
// the main thread the changed band of the canvas written into its texture
// (recorded with a copy of its pixels), the scene's batches submitted with
// their blend and depth states (a state change between runs of batches of
// one kind, as the scene's batch list is ordered) and drawn, the canvas
// quad drawn over them, the present; the frame ended and waited for until
// the render thread has replayed and swapped it. Reference: the same GL
// calls issued directly on the render thread in one task (each state set
// only where it changes, as a careful loop over the same list would), and
// the same swap. The draws draw no vertices: the rasteriser's work is the
// same on both sides and not the question here.
//
// Needs a display: run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Event.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/StandardStates.h"
#include "hal/render/Texture.h"
#include "platform/os/OsGlWindow.h"
#include "rendertest/BenchMainContext.h"

namespace mrth::render {
namespace {

constexpr int WindowSize = 256;
// The scene: batches in runs of one kind (a blend and depth state each).
constexpr int Batches = 300;
constexpr int BatchesPerKind = 60;
// The canvas texture and the band of it that changed this frame.
constexpr std::uint32_t CanvasWidth = 1024;
constexpr std::uint32_t CanvasHeight = 512;
constexpr std::uint32_t BandHeight = 128;
// 32-bit ARGB, as the canvas is sent.
constexpr std::uint32_t ArgbFormat = 30;

// Per batch kind: the blend and depth-stencil presets.
struct Kind {
    std::size_t blend;
    std::size_t depth;
};
constexpr std::array<Kind, 5> Kinds{{{0, 0}, {2, 1}, {2, 7}, {0, 3}, {2, 4}}};
constexpr std::size_t CanvasBlend = 2;
constexpr std::size_t CanvasDepth = 6;

const Kind& KindOf(int batch) {
    return Kinds[static_cast<std::size_t>(batch / BatchesPerKind) % Kinds.size()];
}

struct Device {
    Device() : window(test::CreateBenchMainContext(WindowSize, true)) {
        TextureDesc desc;
        desc.width = CanvasWidth;
        desc.height = CanvasHeight;
        desc.format = ArgbFormat;
        (void)canvas.Create2D(desc);
        pixels.assign(static_cast<std::size_t>(CanvasWidth) * BandHeight, 0xFF336699u);
    }

    ImmediateRenderContext& Main() { return *GetRenderDevice()->MainContext(); }

    std::unique_ptr<os::OsGlWindow> window;
    Texture canvas;
    std::vector<std::uint32_t> pixels;
};

Device& TheDevice() {
    static Device device;
    return device;
}

void BM_WorldFrameRecordReplayPresent(benchmark::State& state) {
    Device& device = TheDevice();
    ImmediateRenderContext& main = device.Main();
    const StandardStates& presets = EnsureStandardStates();
    DrawCall call;
    RenderPassState& pass = call.Pass();
    pass.AddViewport(0, 0, WindowSize, WindowSize);
    pass.SetRenderTarget(nullptr);
    PipelineBinding& pipeline = call.Pipeline();
    pipeline.raster = &presets.raster[4];
    for (auto _ : state) {
        if (!main.BeginFrame(false)) state.SkipWithError("no device frame");
        device.canvas.Update(0, 0, 0, CanvasWidth, BandHeight, ArgbFormat, device.pixels.data());
        for (int batch = 0; batch < Batches; ++batch) {
            pipeline.blend = &presets.blend[KindOf(batch).blend];
            pipeline.depthStencil = &presets.depthStencil[KindOf(batch).depth];
            main.Submit(call);
            main.DrawArrays(GL_TRIANGLES, batch, 0);
        }
        pipeline.blend = &presets.blend[CanvasBlend];
        pipeline.depthStencil = &presets.depthStencil[CanvasDepth];
        main.Submit(call);
        main.DrawArrays(GL_TRIANGLES, 0, 0);
        main.Present();
        auto replayed = std::make_shared<Event>();
        main.EndFrame([replayed](ImmediateRenderContext&) { replayed->Set(); });
        replayed->Wait();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldFrameRecordReplayPresent)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the state cache turns a preset into, set directly.
void SetBlend(const BlendState& blend) {
    if (blend.blendEnable == 0) {
        gl.Disable(GL_BLEND);
        return;
    }
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(blend.colourSource, blend.colourDestination, blend.alphaSource,
                         blend.alphaDestination);
}

void SetDepth(const DepthStencilState& depth) {
    if (depth.depthTest != 0) {
        gl.Enable(GL_DEPTH_TEST);
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    gl.DepthFunc(depth.depthFunction);
    gl.DepthMask(depth.depthWrite != 0 ? GL_TRUE : GL_FALSE);
}

void BM_ReferenceDirectWorldFrame(benchmark::State& state) {
    Device& device = TheDevice();
    ImmediateRenderContext& main = device.Main();
    const StandardStates& presets = EnsureStandardStates();
    GLuint texture = 0;
    main.RunOnRenderThread(
        [&texture](ImmediateRenderContext&) {
            gl.GenTextures(1, &texture);
            gl.BindTexture(GL_TEXTURE_2D, texture);
            gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, CanvasWidth, CanvasHeight);
            gl.BindTexture(GL_TEXTURE_2D, 0);
        },
        false);
    const std::uint32_t* const pixels = device.pixels.data();
    for (auto _ : state) {
        main.RunOnRenderThread(
            [&presets, texture, pixels](ImmediateRenderContext& context) {
                gl.BindTexture(GL_TEXTURE_2D, texture);
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, CanvasWidth, BandHeight, GL_BGRA,
                                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
                gl.BindTexture(GL_TEXTURE_2D, 0);
                gl.Viewport(0, 0, WindowSize, WindowSize);
                const Kind* set = nullptr;
                for (int batch = 0; batch < Batches; ++batch) {
                    const Kind& kind = KindOf(batch);
                    if (set == nullptr || set->blend != kind.blend) {
                        SetBlend(presets.blend[kind.blend]);
                    }
                    if (set == nullptr || set->depth != kind.depth) {
                        SetDepth(presets.depthStencil[kind.depth]);
                    }
                    set = &kind;
                    gl.DrawArrays(GL_TRIANGLES, batch, 0);
                }
                SetBlend(presets.blend[CanvasBlend]);
                SetDepth(presets.depthStencil[CanvasDepth]);
                gl.DrawArrays(GL_TRIANGLES, 0, 0);
                context.Gl().SwapBuffers();
            },
            false);
    }
    main.RunOnRenderThread([texture](ImmediateRenderContext&) { gl.DeleteTextures(1, &texture); },
                           false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceDirectWorldFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace mrth::render

BENCHMARK_MAIN();
