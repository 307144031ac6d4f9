#pragma once
// One compiled shader stage, shared by every program whose stage has the
// same text (StageShaderCache). The first program to ask compiles it; the
// others wait for that compile. GL shader objects are shared between
// contexts, so a stage compiled on one thread is attached on any other.
//
// The state is atomic; a wait for another thread's compile holds the
// stage's mutex and sleeps in 1 ms steps.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "hal/render/GpuResourceHeader.h"

namespace mrth::render {

enum class StageKind : std::uint8_t { Vertex, Fragment, Compute };
constexpr std::size_t StageKindCount = 3;

// GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER.
std::uint32_t GlShaderType(StageKind kind);

// Compiles source as a shader of the GL type; the shader's name, or 0 (the
// shader deleted) when it did not compile. The log is not kept.
std::uint32_t CompileShaderStage(const char* source, std::uint32_t type);

class StageShader {
public:
    enum State : std::uint8_t { New = 0, Compiling = 1, Failed = 2, Compiled = 3 };
    // A name that asks for the stage to be compiled again before its next use.
    static constexpr std::uint32_t RecompileName = ~0u;

    // Keeps the text the stage is compiled from: the cache tells texts with
    // one hash apart by it.
    StageShader(StageKind kind, std::string source);
    // Deletes the GL shader (after a running compile).
    ~StageShader();
    StageShader(const StageShader&) = delete;
    StageShader& operator=(const StageShader&) = delete;

    // Compiles from the source with the program's flags and returns the
    // state the caller stores: Compiled when a name came back, else Failed.
    [[nodiscard]] State Compile(const std::string& source, std::uint8_t flags);
    void StoreState(State state) { m_state.store(state, std::memory_order_release); }
    // Waits for another thread's compile, compiling again first when the
    // stage was marked for it. True when the stage is compiled.
    [[nodiscard]] bool WaitCompiled(const std::string& source, std::uint8_t flags);
    // Deletes the GL shader: name 0, state New.
    void DeleteShader();
    // The next WaitCompiled compiles the stage again (after a context loss).
    void MarkForRecompile() { m_glName.store(RecompileName, std::memory_order_release); }
    // Held by a program while it links with this stage: the driver may
    // compile a stage again as it links it (when its disk cache kept the
    // stage but not the program), so links that share a stage, on any
    // context, run one at a time.
    std::mutex& LinkMutex() { return m_linkMutex; }

    StageKind Kind() const { return m_kind; }
    const std::string& Source() const { return m_source; }
    State CurrentState() const { return static_cast<State>(m_state.load(std::memory_order_acquire)); }
    std::uint32_t GlName() const { return m_glName.load(std::memory_order_acquire); }
    std::uint8_t Flags() const { return m_flags; }

    // Stage objects alive, per kind.
    static std::int64_t LiveCount(StageKind kind);

private:
    GpuResourceHeader m_header;
    const std::string m_source;
    std::atomic<std::uint8_t> m_state{New};
    std::uint8_t m_flags = 0;
    std::atomic<std::uint32_t> m_glName{0};
    std::mutex m_mutex;
    std::mutex m_linkMutex;
    const StageKind m_kind;
};

}  // namespace mrth::render
