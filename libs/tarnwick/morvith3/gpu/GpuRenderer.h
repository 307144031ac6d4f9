#pragma once
// The renderer object the application holds: which threads present and
// draw, whether the device can map buffers, and the renderer's GL resources.
// Only the record for now, with the game client's window requests: the
// frame records, uploads and scene drawing come with the GPU scene
// renderer, so CreateResources makes nothing yet.
//
// The application writes the slots on the main thread before the logic
// thread starts (the logic thread's slot on that thread, before it signals
// that it started); readers come after.

#include <atomic>
#include <cstdint>

#include "platform/WindowPlacementRecord.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"

namespace mrth {
class Application;
}

namespace mrth::tarnwick {

class GpuRenderer {
public:
    // Publishes itself as the instance until destruction.
    explicit GpuRenderer(Application& application);
    ~GpuRenderer();
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    // The application's renderer, or null.
    static GpuRenderer* Instance();

    // Main thread, with the main context current.
    void CreateResources();
    void DestroyResources();
    bool HasResources() const { return m_resourcesCreated; }

    std::uint64_t MainThreadId() const { return m_mainThreadId.load(std::memory_order_acquire); }
    void SetMainThreadId(std::uint64_t id) { m_mainThreadId.store(id, std::memory_order_release); }
    std::uint64_t LogicThreadId() const { return m_logicThreadId.load(std::memory_order_acquire); }
    void SetLogicThreadId(std::uint64_t id) {
        m_logicThreadId.store(id, std::memory_order_release);
    }
    bool MappedBuffers() const { return m_mappedBuffers; }
    void SetMappedBuffers(bool on) { m_mappedBuffers = on; }
    // Cleared when the renderer starts.
    bool StartFlag() const { return m_startFlag; }
    void SetStartFlag(bool on) { m_startFlag = on; }

    Application& Owner() const { return m_application; }
    // The game client's window requests, applied by the main thread.
    WindowPlacementRecord& PlacementRecord() { return m_placementRecord; }
    // The shader library's program table, filled before main and torn down
    // after it; the frame never asks it for a program.
    const ShaderProgramTable& ShaderLibrary() const { return m_shaderLibrary; }

private:
    Application& m_application;
    std::atomic<std::uint64_t> m_mainThreadId{0};
    std::atomic<std::uint64_t> m_logicThreadId{0};
    bool m_mappedBuffers = false;
    bool m_startFlag = false;
    bool m_resourcesCreated = false;
    WindowPlacementRecord m_placementRecord;
    const ShaderProgramTable& m_shaderLibrary;
};

}  // namespace mrth::tarnwick
