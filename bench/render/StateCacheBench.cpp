// The GL state cache against the same calls issued straight through the
// dispatch table; draw-part pools against new/delete; the vertex-array
// cache's lookup against a std::map of the same keys.
//
// Needs a display: run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "hal/render/DrawPartPool.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/PipelineBinding.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/StandardStates.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/VertexAttributeDesc.h"
#include "hal/render/VertexInputBinding.h"
#include "hal/render/VertexLayout.h"
#include "platform/os/OsGlWindow.h"
#include "rendertest/GlCallCounter.h"
#include "rendertest/BenchMainContext.h"

namespace mrth::render {
namespace {

// A multiple of SetKinds, so each kind is set equally often: 10,000 / 5 = 2,000 times per run.
constexpr int SetsPerRun = 10000;
// Must match the switches in SetThroughCache and SetRaw, where kinds 0 to 3 have a case and kind 4
// falls to default.
constexpr int SetKinds = 5;  // texture, program, depth-stencil, raster, blend

// One hidden window with a main context for the whole run.
struct Device {
    // The window is declared first, so the context exists before these GL calls, and members are
    // destroyed in reverse, so it also goes last.
    Device() : window(test::CreateBenchMainContext(64, false)) {
        gl.GenTextures(1, &texture);
        program.SetGlName(gl.CreateProgram());
    }

    // Looked up on each call, so this short chain is part of the cost of every cached set.
    GlStateCache& State() { return GetRenderDevice()->MainContext()->Gl(); }

    std::unique_ptr<os::OsGlWindow> window;
    GLuint texture = 0;
    ShaderProgram program{"bench"};
};

// Built on the first call, which the benchmarks make before their timed loops. They all share this
// one context, so GL state left by one is what the next starts from.
Device& TheDevice() {
    static Device device;
    return device;
}

// Each kind always sets the same value, so once every kind has been set, all further sets are
// redundant. The preset indices must stay in step with the states spelled out in SetRaw.
void SetThroughCache(Device& device, const StandardStates& presets, int kind) {
    GlStateCache& state = device.State();
    switch (kind) {
        case 0:
            state.BindTexture(GL_TEXTURE_2D, device.texture, 1);
            break;
        case 1:
            state.UseProgram(&device.program);
            break;
        case 2:
            state.ApplyDepthStencilIfChanged(presets.depthStencil[4]);
            break;
        case 3:
            state.ApplyRasterIfChanged(presets.raster[3]);
            break;
        default:
            state.ApplyBlendIfChanged(presets.blend[2]);
            break;
    }
}

// What each set costs without the cache: the calls the cache would issue.
void SetRaw(Device& device, int kind) {
    // One round of the five kinds issues 2 + 1 + 5 + 6 + 5 = 19 GL calls, so 10,000 sets make
    // 2,000 * 19 = 38,000.
    switch (kind) {
        case 0:
            // BindTexture acts on the active unit, so the unit is chosen first; unit 1 matches the
            // last argument of the cached BindTexture.
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(GL_TEXTURE_2D, device.texture);
            break;
        case 1:
            gl.UseProgram(device.program.GlName());
            break;
        case 2:
            gl.Enable(GL_DEPTH_TEST);
            gl.Disable(GL_DEPTH_CLAMP);
            gl.DepthMask(GL_FALSE);
            gl.DepthFunc(GL_LESS);
            gl.Disable(GL_STENCIL_TEST);
            break;
        case 3:
            gl.Disable(GL_CULL_FACE);
            gl.Disable(GL_POLYGON_OFFSET_FILL);
            gl.LineWidth(1.0f);
            gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            gl.Enable(GL_MULTISAMPLE);
            gl.Disable(GL_RASTERIZER_DISCARD);
            break;
        default:
            gl.Disable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            gl.Enable(GL_BLEND);
            // Colour is weighted by source alpha, while alpha itself is added in full: source 0.5
            // over destination 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
            gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                 GL_ONE_MINUS_SRC_ALPHA);
            gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            break;
    }
}

// GL calls of the first set of each kind, then of the 10k sets after it.
template <typename Set>
void CountCalls(benchmark::State& state, Set set) {
    // Local to this function, so the counter is gone before the caller's timed loop starts.
    test::GlCallCounter counter;
    for (int kind = 0; kind < SetKinds; ++kind) set(kind);
    state.counters["gl_calls_first_sets"] = static_cast<double>(counter.Total());
    // Keeps the first round out of the second figure, which then shows the repeated sets alone.
    counter.Reset();
    for (int i = 0; i < SetsPerRun; ++i) set(i % SetKinds);
    state.counters["gl_calls_10k_sets"] = static_cast<double>(counter.Total());
}

void BM_RedundantSetsThroughCache(benchmark::State& state) {
    Device& device = TheDevice();
    // Comes before CountCalls so that the first-sets figure starts from a reset cache and not from
    // what an earlier benchmark left.
    device.State().ResetState(true);
    const StandardStates& presets = *GetStandardStates();
    // Besides counting, this puts every kind in place, so the timed loop below holds repeats only.
    CountCalls(state, [&](int kind) { SetThroughCache(device, presets, kind); });
    for (auto _ : state) {
        for (int i = 0; i < SetsPerRun; ++i) SetThroughCache(device, presets, i % SetKinds);
    }
    state.SetItemsProcessed(state.iterations() * SetsPerRun);
}
BENCHMARK(BM_RedundantSetsThroughCache)->Unit(benchmark::kMicrosecond);

void BM_RedundantSetsRawThroughSeam(benchmark::State& state) {
    Device& device = TheDevice();
    CountCalls(state, [&](int kind) { SetRaw(device, kind); });
    for (auto _ : state) {
        for (int i = 0; i < SetsPerRun; ++i) SetRaw(device, i % SetKinds);
    }
    // Drains the queued calls so that their work isn't charged to the next benchmark.
    gl.Finish();
    state.SetItemsProcessed(state.iterations() * SetsPerRun);
    // The raw calls left GL where the cache does not think it is.
    device.State().ResetState(true);
}
BENCHMARK(BM_RedundantSetsRawThroughSeam)->Unit(benchmark::kMicrosecond);

constexpr int PartsPerRound = 64;

void BM_DrawPartPoolAcquireRelease(benchmark::State& state) {
    // Lives across the iterations, so whatever the pool keeps from one round is there for the
    // next. All 64 parts are held at once before the first is released.
    DrawPartPool<PipelineBinding> pool;
    PipelineBinding* parts[PartsPerRound];
    for (auto _ : state) {
        for (auto*& part : parts) part = pool.Acquire();
        benchmark::DoNotOptimize(parts);
        for (auto* part : parts) pool.Release(part);
    }
    state.SetItemsProcessed(state.iterations() * PartsPerRound);
}
BENCHMARK(BM_DrawPartPoolAcquireRelease);

void BM_NewDeleteSameRecord(benchmark::State& state) {
    PipelineBinding* parts[PartsPerRound];
    for (auto _ : state) {
        // Runs the constructor here and the destructor at delete, so the figure covers both as
        // well as the heap. DoNotOptimize keeps the compiler from removing the new/delete pairs.
        for (auto*& part : parts) part = new PipelineBinding();
        benchmark::DoNotOptimize(parts);
        for (auto* part : parts) delete part;
    }
    state.SetItemsProcessed(state.iterations() * PartsPerRound);
}
BENCHMARK(BM_NewDeleteSameRecord);

constexpr int CachedEntries = 1000;

// 1,000 bindings with distinct buffers, each with its vertex array cached.
struct CachedBindings {
    // The bindings are given addresses of the layout and of the buffer elements, so those must not
    // move; the array is allocated once and never grows.
    CachedBindings() {
        Device& device = TheDevice();
        (void)layout.SetAttributes(std::vector{VertexAttributeDesc::Make(0, "p", 1, false, 0, 0)});
        buffers = std::make_unique<GpuBuffer[]>(CachedEntries);
        for (int i = 0; i < CachedEntries; ++i) {
            // Names run from 100000 to 100999, one for each binding, so that no two keys coincide.
            buffers[i].name = static_cast<std::uint32_t>(100000 + i);  // never drawn
            GpuBuffer* slots[] = {&buffers[i]};
            bindings[i].SetLayout(&layout, 1, slots);
            (void)bindings[i].Prepare();
            (void)GetRenderDevice()->VertexArrays()->Acquire(bindings[i], device.State());
            // BM_StdMapFindSameKeys indexes up to 999 and so relies on 1,000 distinct keys; a
            // repeated key would overwrite an entry and leave the map short.
            keys[VertexArrayKey::Of(bindings[i])] = i;
        }
        device.State().BindVertexArray();
    }
    VertexLayout layout;
    std::unique_ptr<GpuBuffer[]> buffers;
    VertexInputBinding bindings[CachedEntries];
    std::map<VertexArrayKey, int> keys;
};

// Static storage, since the object holds all 1,000 bindings inline. Its constructor calls
// TheDevice(), so the device is finished first and destroyed after it.
CachedBindings& Bindings() {
    static CachedBindings bindings;
    return bindings;
}

void BM_VertexArrayCacheFind(benchmark::State& state) {
    CachedBindings& cached = Bindings();
    VertexArrayCache& cache = *GetRenderDevice()->VertexArrays();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Find(cached.bindings[i]));
        // 373 shares no factor with 1,000, so the walk goes 0, 373, 746, 119 and so on, reaching
        // every entry once before repeating while avoiding neighbours in sequence.
        i = (i + 373) % CachedEntries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VertexArrayCacheFind);

void BM_StdMapFindSameKeys(benchmark::State& state) {
    CachedBindings& cached = Bindings();
    std::vector<VertexArrayKey> keys;
    // Copied out beforehand so that the timed loop does only the find. They come in sorted order,
    // so i is a rank here and not a binding's index.
    for (const auto& entry : cached.keys) keys.push_back(entry.first);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cached.keys.find(keys[static_cast<std::size_t>(i)]));
        i = (i + 373) % CachedEntries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdMapFindSameKeys);

}  // namespace
}  // namespace mrth::render

// No window is opened up front: TheDevice() does it on first use, and the pool and new/delete
// benchmarks never call it.
BENCHMARK_MAIN();
