#pragma once
// One linked GL program made from GLSL texts: vertex and fragment stages,
// or a compute stage. Stages come from the device's stage caches, shared
// between programs with the same text. Creation runs on the calling
// thread's context, or on a worker of the worker pool when asked and the
// device can; the context waits for such a build (WaitUntilReady) before
// it binds the program.
//
// Uniform locations are cached by name; uniform values that did not change
// never reach GL. The state is atomic; with CompileThreadShared set the
// location cache and the value store are locked, for programs used from
// several threads.
//
// While a build on a worker may still run, the program is one of the
// device's frame-end hooks (the pending programs); it leaves them once the
// build has finished.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "hal/render/Fnv1a.h"
#include "hal/render/FrameEndHook.h"
#include "hal/render/GpuFence.h"
#include "hal/render/GpuResourceHeader.h"
#include "hal/render/StageShader.h"
#include "hal/render/UniformCache.h"
#include "hal/render/VertexLayout.h"

namespace mrth::render {

class ImmediateRenderContext;
class StageShaderCache;
struct VertexAttributeDesc;

// Compile flags.
constexpr std::uint8_t CompileOnWorker = 1;      // build on the worker pool
constexpr std::uint8_t CompileThreadShared = 4;  // uniform caches used from several threads

class ShaderProgram final : public FrameEndHook {
public:
    enum State : std::uint8_t { None = 0, Creating = 1, Linking = 2, Failed = 5, Ready = 6 };

    explicit ShaderProgram(std::string name = {});
    // Releases the program; waits for a build still running on a worker.
    ~ShaderProgram() override;

    // Stores the texts, the attributes (attribute i is bound to location i)
    // and the flags (CompileOnWorker dropped where the device cannot build
    // on workers), then creates. Synchronously: whether the program is
    // Ready. On a worker: true once the build is queued.
    [[nodiscard]] bool CreateFromSourceString(std::string vertex, std::string fragment,
                                              const VertexAttributeDesc* attributes,
                                              std::size_t count, std::uint8_t flags);
    // A compute program from its one text.
    [[nodiscard]] bool CreateComputeFromSourceString(std::string compute, std::uint8_t flags);
    // Creates from the texts already stored (SetSources).
    [[nodiscard]] bool CreateFromSourceString();
    void SetSources(std::string vertex, std::string fragment, std::string compute = {});
    void SetFlags(std::uint8_t flags) { m_flags = flags; }

    // Compiles the stages, links and finishes on the calling thread's
    // current context; true when the program is Ready.
    [[nodiscard]] bool Build();
    // Waits for a build on a worker and for its fence, so the program's GL
    // work is ordered before the calling context's next draw.
    void WaitUntilReady();
    // Non-blocking: true when linked.
    bool PollLinkState() const { return GetState() == Ready; }
    // Deletes the GL program and hands the stages back; the previous state.
    State Release();

    // -1 when the program has no such active uniform; a missing uniform is
    // remembered too.
    std::int32_t GetUniformLocation(const UniformName& name);
    std::int32_t GetUniformLocation(const char* name) {
        return GetUniformLocation(UniformName(name));
    }

    // Each does nothing for a negative location and for a value GL already
    // has. Only on a thread whose context is current.
    void SetUniformInt(std::int32_t location, std::int32_t value);
    void SetUniform1f(std::int32_t location, float x);
    void SetUniform2f(std::int32_t location, float x, float y);
    void SetUniform4f(std::int32_t location, float x, float y, float z, float w);
    void SetUniform4fv(std::int32_t location, std::int32_t count, const float* values);
    // Points a sampler uniform of the bound program at a texture unit;
    // nothing for location -1.
    void SetSamplerUniform(std::int32_t location, std::int32_t unit);

    // A pending build is checked once per frame: finished, the program
    // leaves the pending list.
    void OnFrameEnd() override;

    State GetState() const { return static_cast<State>(m_state.load(std::memory_order_acquire)); }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::uint32_t GlName() const { return m_glName; }
    // Adopts a GL program linked elsewhere; its owner deletes it.
    void SetGlName(std::uint32_t name) { m_glName = name; }
    std::uint8_t Flags() const { return m_flags; }
    bool IsPending() const { return IsRegistered(); }
    const std::string& VertexSource() const { return m_vertex.text; }
    const std::string& FragmentSource() const { return m_fragment.text; }
    const VertexLayout& Layout() const { return m_layout; }
    // The compiled stage the program holds (null when none).
    const std::shared_ptr<StageShader>& HeldStage(StageKind kind) const {
        return kind == StageKind::Vertex     ? m_vertex.shader
               : kind == StageKind::Fragment ? m_fragment.shader
                                             : m_compute.shader;
    }
    const std::vector<std::uint8_t>& Binary() const { return m_binary; }
    std::uint32_t BinaryFormat() const { return m_binaryFormat; }
    std::int32_t AttachedShaderCount() const { return m_attachedShaders; }
    std::int32_t ActiveUniformCount() const { return m_activeUniforms; }
    std::int32_t ActiveAttributeCount() const { return m_activeAttributes; }

    // The frame number (of the binding context) of the last UseProgram.
    std::uint64_t LastUseFrame() const { return m_lastUseFrame; }
    void StampLastUse(std::uint64_t frame) { m_lastUseFrame = frame; }

private:
    struct Stage {
        std::string text;
        std::uint32_t hash = 0;
        std::shared_ptr<StageShader> shader;
        std::weak_ptr<StageShaderCache> cache;  // null for a stage compiled uncached
    };
    struct LocationEntry {
        std::uint64_t hash;
        std::string name;
        std::int32_t location;
    };

    static void SetText(Stage& stage, std::string text);
    // Recorded uniform values (a main context recording for its render thread).
    bool UsableOn(ImmediateRenderContext& context) const;
    void RecordUniform4fv(std::int32_t location, std::int32_t count, const float* values);
    bool Create();
    // Compiles or finds one stage; false when it is not compiled.
    bool AcquireStage(Stage& stage, StageKind kind);
    void Link();
    bool FinishLink();
    // Release without waiting: a failed build on a worker ends here.
    State ReleaseObjects();
    // Makes the program current for a uniform call on the calling thread.
    void BindForUniforms();
    // WaitUntilReady for a program whose build may not have finished;
    // false when it is not Ready.
    bool EnsureReady();
    // Waits for the worker's task; a build it left undone (no context on
    // the worker) runs here when buildLeftover is set.
    void WaitForCreation(bool buildLeftover);
    bool UniformsShared() const { return (m_flags & CompileThreadShared) != 0; }

    GpuResourceHeader m_header;
    VertexLayout m_layout;
    Stage m_vertex;
    Stage m_fragment;
    Stage m_compute;
    std::vector<std::uint8_t> m_binary;
    std::int32_t m_attachedShaders = 0;
    std::int32_t m_activeUniforms = 0;
    std::int32_t m_activeAttributes = 0;
    std::uint64_t m_lastUseFrame = 0;
    std::string m_name;
    std::uint8_t m_flags = 0;
    std::atomic<std::uint8_t> m_state{None};
    UniformCache m_values;
    std::unordered_map<std::int32_t, std::int32_t> m_intValues;
    std::mutex m_locationMutex;
    std::vector<LocationEntry> m_locations;
    std::uint32_t m_glName = 0;
    std::uint32_t m_binaryFormat = 0;
    std::shared_future<bool> m_creation;
    std::mutex m_buildMutex;  // a build left to the waiting thread runs once
    std::mutex m_fenceMutex;
    GpuFence m_fence;
    std::atomic<bool> m_fencePending{false};
};

}  // namespace mrth::render
