// Recording and replaying for a context's render thread, each beside what
// it stands in for: a 3-argument operation recorded against a std::function
// pushed into a vector; a submitted draw recorded (its parts copied into the
// frame's pools, its buffers stamped with their ids) against a plain copy of
// the same parts; 100k recorded draws replayed against the same GL calls
// issued directly on the render thread, and issued there from plain records
// the main thread wrote (and an empty frame, the fixed cost of ending a frame
// inside that figure); a RunOnRenderThread round
// trip against a std::promise/std::future round trip with a worker thread;
// LinearFrameAllocator::Allocate against malloc.
//
// Needs a display: run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../ProcessCpu.h"
#include "core/Event.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/LinearFrameAllocator.h"
#include "hal/render/RenderDevice.h"
#include "platform/os/OsGlWindow.h"
#include "rendertest/BenchMainContext.h"

namespace mrth::render {
namespace {

constexpr int RecordsPerFrame = 10000;
constexpr int ReplayedDraws = 100000;

// One hidden window with a threaded main context for the whole run.
struct Device {
    Device() : window(test::CreateBenchMainContext(64, true)) {}

    ImmediateRenderContext& Main() { return *GetRenderDevice()->MainContext(); }

    // Ends the frame and waits until the render thread has replayed it.
    void EndFrameAndWait() {
        auto replayed = std::make_shared<Event>();
        Main().EndFrame([replayed](ImmediateRenderContext&) { replayed->Set(); });
        replayed->Wait();
    }

    std::unique_ptr<os::OsGlWindow> window;
};

Device& TheDevice() {
    static Device device;
    return device;
}

// Times record(main, n) for the n-th record of a frame; frames of
// RecordsPerFrame records are replayed outside the timing.
template <typename Record>
void RecordInFrames(benchmark::State& state, Record record) {
    Device& device = TheDevice();
    ImmediateRenderContext& main = device.Main();
    int recorded = 0;
    (void)main.BeginFrame(false);
    for (auto _ : state) {
        record(main, recorded);
        if (++recorded == RecordsPerFrame) {
            state.PauseTiming();
            device.EndFrameAndWait();
            (void)main.BeginFrame(false);
            recorded = 0;
            state.ResumeTiming();
        }
    }
    device.EndFrameAndWait();
    state.SetItemsProcessed(state.iterations());
}

void BM_RecordDrawArrays(benchmark::State& state) {
    RecordInFrames(state, [](ImmediateRenderContext& main, int recorded) {
        main.DrawArrays(GL_POINTS, recorded & 7, 0);
    });
}
BENCHMARK(BM_RecordDrawArrays);

// Reference: the same three arguments captured in a std::function.
void BM_StdFunctionPush(benchmark::State& state) {
    std::vector<std::function<void(ImmediateRenderContext&)>> commands;
    std::uint32_t mode = GL_POINTS;
    int recorded = 0;
    for (auto _ : state) {
        const std::int32_t first = recorded & 7;
        const std::int32_t count = 0;
        commands.emplace_back([mode, first, count](ImmediateRenderContext& context) {
            context.DrawArrays(mode, first, count);
        });
        if (++recorded == RecordsPerFrame) {
            state.PauseTiming();
            commands.clear();
            recorded = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(commands.data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdFunctionPush);

// A draw naming a vertex buffer and a uniform buffer, through the state
// presets and an empty pass.
struct BufferDraw {
    BufferDraw() {
        GpuBuffer* const buffers[] = {&vertices};
        call.VertexInput().SetLayout(nullptr, 1, buffers);
        call.Pipeline().uniformBuffers.push_back({0, &uniforms});
        (void)call.Pass();
    }
    GpuBuffer vertices;
    GpuBuffer uniforms;
    DrawCall call;
};

void BM_RecordSubmit(benchmark::State& state) {
    BufferDraw draw;
    RecordInFrames(state, [&draw](ImmediateRenderContext& main, int) { main.Submit(draw.call); });
}
BENCHMARK(BM_RecordSubmit);

// Reference: the same three parts copied into slots of their own.
void BM_CopyDrawParts(benchmark::State& state) {
    BufferDraw draw;
    VertexInputBinding input;
    PipelineBinding pipeline;
    RenderPassState pass;
    for (auto _ : state) {
        input = draw.call.VertexInput();
        pipeline = draw.call.Pipeline();
        pass = draw.call.Pass();
        benchmark::DoNotOptimize(&input);
        benchmark::DoNotOptimize(&pipeline);
        benchmark::DoNotOptimize(&pass);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyDrawParts);

// Reference: the least a recording for another thread does with a draw:
// the same three parts copied into slots of their own for each draw of a
// frame, kept until the frame is replayed, and read there by the render
// thread (outside the timing, as the replay is), so that the next frame's
// copies find the lines in the other core's cache as the recording does.
void BM_CopyDrawPartsIntoFrameSlots(benchmark::State& state) {
    BufferDraw draw;
    ImmediateRenderContext& main = TheDevice().Main();
    std::vector<VertexInputBinding> inputs(RecordsPerFrame);
    std::vector<PipelineBinding> pipelines(RecordsPerFrame);
    std::vector<RenderPassState> passes(RecordsPerFrame);
    std::size_t slot = 0;
    std::uint64_t read = 0;
    for (auto _ : state) {
        inputs[slot] = draw.call.VertexInput();
        pipelines[slot] = draw.call.Pipeline();
        passes[slot] = draw.call.Pass();
        benchmark::DoNotOptimize(&inputs[slot]);
        benchmark::DoNotOptimize(&pipelines[slot]);
        benchmark::DoNotOptimize(&passes[slot]);
        if (++slot == RecordsPerFrame) {
            state.PauseTiming();
            main.RunOnRenderThread(
                [&](ImmediateRenderContext&) {
                    for (int i = 0; i < RecordsPerFrame; ++i) {
                        read += inputs[i].VertexBufferId(0) + pipelines[i].uniformBuffers.size() +
                                passes[i].scissors.size();
                    }
                },
                false);
            slot = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(read);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyDrawPartsIntoFrameSlots);

// Times ending a frame of draws recorded outside the timing until the
// render thread has replayed it.
void ReplayFramesOf(benchmark::State& state, int draws) {
    Device& device = TheDevice();
    ImmediateRenderContext& main = device.Main();
    for (auto _ : state) {
        state.PauseTiming();
        (void)main.BeginFrame(false);
        for (int i = 0; i < draws; ++i) main.DrawArrays(GL_POINTS, 0, 0);
        state.ResumeTiming();
        device.EndFrameAndWait();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}

void BM_Replay100kDraws(benchmark::State& state) {
    ReplayFramesOf(state, ReplayedDraws);
}
BENCHMARK(BM_Replay100kDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplayEmptyFrame(benchmark::State& state) {
    ReplayFramesOf(state, 0);
}
BENCHMARK(BM_ReplayEmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same GL calls issued directly on the render thread.
void BM_Direct100kDraws(benchmark::State& state) {
    ImmediateRenderContext& main = TheDevice().Main();
    for (auto _ : state) {
        main.RunOnRenderThread(
            [](ImmediateRenderContext&) {
                for (int i = 0; i < ReplayedDraws; ++i) gl.DrawArrays(GL_POINTS, 0, 0);
            },
            false);
    }
    state.SetItemsProcessed(state.iterations() * ReplayedDraws);
}
BENCHMARK(BM_Direct100kDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the least a deferred replay does. The main thread writes the
// draws as plain 16-byte records outside the timing; the render thread reads
// them (from the other core's cache, as a replay must) and issues the calls.
void BM_DirectFromPlainRecords100kDraws(benchmark::State& state) {
    struct PlainDraw {
        std::uint32_t mode;
        std::int32_t first;
        std::int32_t count;
        std::uint32_t kind;
    };
    ImmediateRenderContext& main = TheDevice().Main();
    std::vector<PlainDraw> records(ReplayedDraws);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < ReplayedDraws; ++i) records[i] = {GL_POINTS, 0, 0, 1};
        state.ResumeTiming();
        main.RunOnRenderThread(
            [&records](ImmediateRenderContext&) {
                for (const PlainDraw& draw : records) {
                    if (draw.kind == 1) gl.DrawArrays(draw.mode, draw.first, draw.count);
                }
            },
            false);
    }
    state.SetItemsProcessed(state.iterations() * ReplayedDraws);
}
BENCHMARK(BM_DirectFromPlainRecords100kDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunOnRenderThreadRoundTrip(benchmark::State& state) {
    ImmediateRenderContext& main = TheDevice().Main();
    int calls = 0;
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state)
        main.RunOnRenderThread([&calls](ImmediateRenderContext&) { ++calls; }, false);
    cpu.Report();
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_RunOnRenderThreadRoundTrip)->UseRealTime();

// Reference: a task handed to a waiting worker thread, answered through a
// std::promise and awaited with its std::future.
void BM_PromiseFutureRoundTrip(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> task;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || task != nullptr; });
            if (stop) return;
            std::function<void()> run = std::move(task);
            task = nullptr;
            lock.unlock();
            run();
            lock.lock();
        }
    });
    int calls = 0;
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        {
            const std::lock_guard lock(mutex);
            task = [&] {
                ++calls;
                done.set_value();
            };
        }
        wake.notify_one();
        finished.wait();
    }
    cpu.Report();
    {
        const std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_one();
    worker.join();
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_PromiseFutureRoundTrip)->UseRealTime();

void BM_LinearFrameAllocatorAllocate(benchmark::State& state) {
    LinearFrameAllocator allocator;
    for (auto _ : state) {
        void* block = allocator.Allocate(64, 16);
        if (block == nullptr) {
            allocator.Reset();
            block = allocator.Allocate(64, 16);
        }
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_LinearFrameAllocatorAllocate);

// Reference: the heap's allocation of the same size (freed at once, as the
// frame allocator's blocks all go back at the reset).
void BM_Malloc(benchmark::State& state) {
    for (auto _ : state) {
        void* block = std::malloc(64);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_Malloc);

}  // namespace
}  // namespace mrth::render

BENCHMARK_MAIN();
