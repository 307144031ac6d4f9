/*
 * Times the presents of a wrapped graphics device and turns the times into frame pacing figures.
 * StampingDevice::Present notes a time in the shared PresentStamps and then forwards; its other
 * overrides only forward. A reader uses Count to mark the ends of a stretch, takes its times with
 * Between and passes them to PeriodsOf. The stamps live outside the device, which holds only a
 * reference to them, so they must outlive it.
 */
#pragma once
// When each frame's present began: a GraphicsDevice that notes the time
// and hands every call on to the device it wraps (the program's own). The
// main thread writes; any thread reads what was written so far. Periods
// between presents are what a viewer sees of the frame pacing.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/os/OsClock.h"

namespace mrth::bench {

class PresentStamps {
public:
    // Room for about 18 minutes at 60 frames a second; later presents are
    // not noted.
    static constexpr std::size_t Capacity = std::size_t{1} << 16;

    // All slots exist from the start, so Note never reallocates and a reader's iterators stay
    // valid while the main thread adds times.
    PresentStamps() : m_times(Capacity) {}
    void Note() {
        // Relaxed is enough here, because the one writing thread reads back its own last store.
        const std::size_t next = m_count.load(std::memory_order_relaxed);
        if (next == Capacity) return;
        m_times[next] = os::MonotonicNanoseconds();
        // The count goes up only after the slot is filled. This release pairs with the acquire in
        // Count, so a reader that sees the new count also sees the time; the other order would
        // expose an unwritten slot.
        m_count.store(next + 1, std::memory_order_release);
    }
    std::size_t Count() const { return m_count.load(std::memory_order_acquire); }
    // The times noted in [from, to).
    std::vector<std::uint64_t> Between(std::size_t from, std::size_t to) const {
        // Both ends are clamped to what has been noted. With 300 times noted, [250, 500) gives the
        // last 50 and [400, 500) becomes the empty range [300, 300).
        to = std::min(to, Count());
        return {m_times.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                m_times.begin() + static_cast<std::ptrdiff_t>(to)};
    }

private:
    std::vector<std::uint64_t> m_times;
    // Number of filled slots in m_times, and also the index of the next one to fill.
    std::atomic<std::size_t> m_count{0};
};

// All three figures stay 0 when there are fewer than two presents.
struct PresentPeriods {
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

// The median, 99th percentile and longest of the periods between presents.
inline PresentPeriods PeriodsOf(const std::vector<std::uint64_t>& presents) {
    std::vector<double> periods;
    // Starting at 1 gives n - 1 periods for n times and none for an empty list. The subtraction is
    // unsigned, so the times must be in ascending order. A gap of 16,700,000 ns becomes 16.7 ms.
    for (std::size_t i = 1; i < presents.size(); ++i)
        periods.push_back(static_cast<double>(presents[i] - presents[i - 1]) / 1e6);
    PresentPeriods figures;
    if (periods.empty()) return figures;
    std::sort(periods.begin(), periods.end());
    // With an even number of periods this takes the upper of the two middle ones: index 2 of 4.
    figures.p50Ms = periods[periods.size() / 2];
    // Rounds down and stays below the size: 200 periods give index 198, a single one gives index
    // 0.
    figures.p99Ms = periods[periods.size() * 99 / 100];
    figures.maxMs = periods.back();
    return figures;
}

class StampingDevice final : public GraphicsDevice {
public:
    StampingDevice(std::unique_ptr<GraphicsDevice> device, PresentStamps& stamps)
        : m_device(std::move(device)), m_stamps(stamps) {}

    void Present() override {
        // Noted before the call, so time spent inside this present counts towards the period that
        // ends at the next one.
        m_stamps.Note();
        m_device->Present();
    }

    void CreateDeviceIfMissing() override { m_device->CreateDeviceIfMissing(); }
    void InitGlobalCaches(const GlobalCacheSizes& sizes) override {
        m_device->InitGlobalCaches(sizes);
    }
    bool CreateMainContext(const render::ContextParams& params) override {
        return m_device->CreateMainContext(params);
    }
    bool HasMainContext() const override { return m_device->HasMainContext(); }
    bool IsMainContextUsable() const override { return m_device->IsMainContextUsable(); }
    os::GlWindowHandle MainContextWindow() const override { return m_device->MainContextWindow(); }
    void RegisterResource(render::DeviceResource& resource) override {
        m_device->RegisterResource(resource);
    }
    void UnregisterResource(render::DeviceResource& resource) override {
        m_device->UnregisterResource(resource);
    }
    bool HasPrimShaders() const override { return m_device->HasPrimShaders(); }
    void CreatePrimShaders() override { m_device->CreatePrimShaders(); }
    void DeletePrimShaders() override { m_device->DeletePrimShaders(); }
    bool LockThreadContext() override { return m_device->LockThreadContext(); }
    void UnlockThreadContext() override { m_device->UnlockThreadContext(); }
    void SelectBackBuffer() override { m_device->SelectBackBuffer(); }
    bool BeginFrame() override { return m_device->BeginFrame(); }
    void EndFrame() override { m_device->EndFrame(); }
    void UpdateBackBufferSize(Window& surface) override { m_device->UpdateBackBufferSize(surface); }
    void RunFrameEndHooks() override { m_device->RunFrameEndHooks(); }
    bool SharesWorkerContexts() const override { return m_device->SharesWorkerContexts(); }
    void MoveWorkerContexts(os::GlWindowHandle window) override {
        m_device->MoveWorkerContexts(window);
    }
    void MoveThreadContext(os::GlWindowHandle window) override {
        m_device->MoveThreadContext(window);
    }
    void MoveMainContext(os::GlWindowHandle window) override { m_device->MoveMainContext(window); }
    void ShutdownMainContext() override { m_device->ShutdownMainContext(); }
    void DestroyDevice() override { m_device->DestroyDevice(); }
    bool DeviceExists() const override { return m_device->DeviceExists(); }

private:
    std::unique_ptr<GraphicsDevice> m_device;
    PresentStamps& m_stamps;
};

}  // namespace mrth::bench
