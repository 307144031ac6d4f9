// GPU resource uploads on a real context (run under xvfb-run):
// BufferInterface::Update on its sub-data, mapped and persistent paths
// beside a plain glBufferSubData loop on the same buffer and memcpy of the
// same bytes; Texture::Update from the main thread (copy plus command)
// beside glTexSubImage2D of the same region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hal/render/BufferInterface.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/Texture.h"
#include "platform/os/OsGlWindow.h"

namespace {

using namespace mrth::render;

// With the multiplier of 4 below, this range gives five sizes: 64 KiB, 256 KiB, 1 MiB, 4 MiB and
// 16 MiB.
constexpr std::int64_t SmallestUpdate = 64 << 10;
constexpr std::int64_t LargestUpdate = 16 << 20;
constexpr std::uint32_t TextureSize = 1024;
constexpr std::uint32_t RegionSize = 256;
constexpr std::uint32_t Rgba8 = 7;

// Not owned. main sets it before the first ScopedBuffer is made, and the ScopedBuffer constructor
// dereferences it unchecked.
RenderDevice* g_device = nullptr;

// Every upload reads from the start of this block, so it must stay at least as long as the largest
// one: 16 MiB for buffers, 256 * 256 * 4 = 262,144 bytes for the texture region. The warm-up in
// main makes the first call, which keeps the fill out of the timed loops.
std::vector<std::uint8_t>& Source() {
    static std::vector<std::uint8_t> bytes(LargestUpdate, 0x5A);
    return bytes;
}

enum class Path { SubData, Mapped, Persistent };

// A dynamic buffer of the size, made for one path; the vendor code and the
// creation flags choose it.
struct ScopedBuffer {
    ScopedBuffer(Path path, std::uint32_t size) {
        // Set before Create. The override belongs to the device and outlives this buffer, so each
        // ScopedBuffer sets it afresh. Mapped and Persistent share VendorOther and differ only in
        // the persistent flag below.
        g_device->OverrideVendorCode(path == Path::SubData ? VendorIntel : VendorOther);
        const std::uint32_t flags =
            BufferCreateDynamic | (path == Path::Persistent ? BufferCreatePersistent : 0u);
        (void)BufferInterface::Create(buffer, "bench", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                      GL_DYNAMIC_DRAW, size, flags, nullptr);
    }
    ~ScopedBuffer() { BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER); }
    GpuBuffer buffer;
};

void UpdateThroughInterface(benchmark::State& state, Path path) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    ScopedBuffer scoped(path, size);
    // The result of Create is dropped above; a zero name is how a failed creation shows here.
    if (scoped.buffer.name == 0) {
        state.SkipWithError("no buffer");
        return;
    }
    for (auto _ : state) {
        BufferInterface::Update(scoped.buffer, "bench", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0, size,
                                Source().data(), BufferUpdateType::InvalidateRange);
    }
    // Waits for the queued uploads so that they don't run into the next benchmark. It stands after
    // the loop, so the reported time is what the calls cost this thread, not when the GPU
    // finished.
    gl.Finish();
    // A buffer whose mapping failed was not updated by the path in the benchmark's name, so its
    // figure is reported as an error instead of a speed.
    if ((scoped.buffer.usageFlags & BufferUsageMapFailed) != 0) state.SkipWithError("fell back");
    // The iteration count is 64-bit and widens the product: 1,000 updates of 16 MiB already exceed
    // 32 bits.
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_BufferUpdate_SubData(benchmark::State& state) {
    UpdateThroughInterface(state, Path::SubData);
}
void BM_BufferUpdate_Mapped(benchmark::State& state) {
    UpdateThroughInterface(state, Path::Mapped);
}
void BM_BufferUpdate_Persistent(benchmark::State& state) {
    UpdateThroughInterface(state, Path::Persistent);
}

// The reference: the GL calls the sub-data path ends in, on the same buffer.
void BM_Reference_glBufferSubData(benchmark::State& state) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    ScopedBuffer scoped(Path::SubData, size);
    for (auto _ : state) {
        // Bind and unbind stay inside the loop, so their cost counts in each iteration.
        gl.BindBuffer(GL_ARRAY_BUFFER, scoped.buffer.name);
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, size, Source().data());
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    gl.Finish();
    state.SetBytesProcessed(state.iterations() * size);
}

// The bandwidth floor: the same bytes copied in memory.
void BM_Reference_Memcpy(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> destination(size);
    for (auto _ : state) {
        std::memcpy(destination.data(), Source().data(), size);
        // Makes the compiler assume the copied bytes are read; otherwise it could drop the memcpy
        // as a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

#define UPDATE_SIZES RangeMultiplier(4)->Range(SmallestUpdate, LargestUpdate)
BENCHMARK(BM_BufferUpdate_SubData)->UPDATE_SIZES;
BENCHMARK(BM_BufferUpdate_Mapped)->UPDATE_SIZES;
BENCHMARK(BM_BufferUpdate_Persistent)->UPDATE_SIZES;
BENCHMARK(BM_Reference_glBufferSubData)->UPDATE_SIZES;
BENCHMARK(BM_Reference_Memcpy)->UPDATE_SIZES;

// Null when the storage can't be created; otherwise the caller owns the texture, which lasts until
// its benchmark returns.
std::unique_ptr<Texture> MakeTexture() {
    auto texture = std::make_unique<Texture>();
    TextureDesc desc;
    desc.width = TextureSize;
    desc.height = TextureSize;
    desc.format = Rgba8;
    if (!texture->Create2D(desc)) return nullptr;
    return texture;
}

void BM_TextureUpdate_MainThread(benchmark::State& state) {
    const auto texture = MakeTexture();
    if (texture == nullptr) {
        state.SkipWithError("no texture");
        return;
    }
    for (auto _ : state) {
        // The region spans 64 to 320 on both axes, well inside the 1024 texture. Offset and size
        // must match the glTexSubImage2D reference for the two figures to compare.
        texture->Update(0, 64, 64, RegionSize, RegionSize, Rgba8, Source().data());
    }
    gl.Finish();
    state.SetBytesProcessed(state.iterations() * RegionSize * RegionSize * 4);
}
BENCHMARK(BM_TextureUpdate_MainThread);

// The reference: the upload alone, the texture bound once.
void BM_Reference_glTexSubImage2D(benchmark::State& state) {
    const auto texture = MakeTexture();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture->GlName());
    for (auto _ : state) {
        // GL takes the last argument as a client pointer only while no pixel unpack buffer is
        // bound.
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 64, 64, RegionSize, RegionSize, GL_RGBA,
                         GL_UNSIGNED_BYTE, Source().data());
    }
    gl.Finish();
    gl.BindTexture(GL_TEXTURE_2D, 0);
    state.SetBytesProcessed(state.iterations() * RegionSize * RegionSize * 4);
}
BENCHMARK(BM_Reference_glTexSubImage2D);

}  // namespace

// Written out instead of BENCHMARK_MAIN because the context must exist before any benchmark runs.
int main(int argc, char** argv) {
    std::string error;
    const auto window = mrth::os::OsGlWindow::CreateHidden(64, 64, {}, error);
    if (window == nullptr) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return 1;
    }
    g_device = &RenderDevice::Create();
    ContextParams params;
    params.width = 64;
    params.height = 64;
    params.window = window->Handle();
    if (!g_device->CreateMainContext(params)) {
        std::fprintf(stderr, "no context\n");
        return 1;
    }
    {
        // The driver's first uploads fault its memory in; keep that out of
        // the first measurement.
        ScopedBuffer warm(Path::SubData, LargestUpdate);
        // Uses the largest size so that the warm-up covers every later one; the buffer is
        // destroyed at the end of this block, before measuring starts.
        BufferInterface::Update(warm.buffer, "warm", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0,
                                LargestUpdate, Source().data(), BufferUpdateType::InvalidateRange);
        gl.Finish();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // By now the benchmarks' buffers and textures are gone, being locals, while the window is
    // still alive until main returns.
    RenderDevice::Destroy();
    return 0;
}
