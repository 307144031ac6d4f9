/*
 * Compiles a stage's text into a GL shader and passes the result between threads through two
 * atomics, the state and the name. The compiling thread calls Compile and then stores the returned
 * state, while others poll in WaitCompiled until it is Compiled or Failed. Deletion hands the name
 * to ReleaseGlObject and returns the stage to New. A count of live objects per kind is raised in
 * the constructor and lowered in the destructor.
 */
#include "hal/render/StageShader.h"

#include <array>

#include "core/SleepPumpingMessages.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlRelease.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t WaitStepMilliseconds = 1;

std::array<std::atomic<std::int64_t>, StageKindCount> s_live{};

std::atomic<std::int64_t>& LiveCounter(StageKind kind) {
    return s_live[static_cast<std::size_t>(kind)];
}

}  // namespace

std::uint32_t GlShaderType(StageKind kind) {
    switch (kind) {
        case StageKind::Vertex:
            return GL_VERTEX_SHADER;
        case StageKind::Fragment:
            return GL_FRAGMENT_SHADER;
        case StageKind::Compute:
            return GL_COMPUTE_SHADER;
    }
    return GL_VERTEX_SHADER;
}

std::uint32_t CompileShaderStage(const char* source, std::uint32_t type) {
    const GLuint shader = gl.CreateShader(type);
    if (shader == 0) return 0;
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_FALSE) {
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

StageShader::StageShader(StageKind kind, std::string source)
    : m_source(std::move(source)), m_kind(kind) {
    LiveCounter(kind).fetch_add(1, std::memory_order_relaxed);
}

StageShader::~StageShader() {
    DeleteShader();
    LiveCounter(m_kind).fetch_sub(1, std::memory_order_relaxed);
}

std::int64_t StageShader::LiveCount(StageKind kind) {
    return LiveCounter(kind).load(std::memory_order_relaxed);
}

StageShader::State StageShader::Compile(const std::string& source, std::uint8_t flags) {
    m_state.store(Compiling, std::memory_order_release);
    m_flags = flags;
    m_header.Stamp();
    const std::uint32_t name = CompileShaderStage(source.c_str(), GlShaderType(m_kind));
    // The name goes in before the caller stores Compiled, so a thread that reads that state also
    // sees the name.
    m_glName.store(name, std::memory_order_release);
    return name != 0 ? Compiled : Failed;
}

bool StageShader::WaitCompiled(const std::string& source, std::uint8_t flags) {
    // One waiter at a time gets past here, so a marked stage is compiled again once and the next
    // waiter finds the new name.
    const std::lock_guard lock(m_mutex);
    for (;;) {
        const State state = CurrentState();
        // New counts as unfinished too, so the loop ends only once some thread has stored a
        // result.
        if (state == Failed || state == Compiled) break;
        SleepPumpingMessages(WaitStepMilliseconds);
    }
    if (GlName() == RecompileName) {
        DeleteShader();
        StoreState(Compile(source, flags));
    }
    return GlName() != 0 && CurrentState() == Compiled;
}

void StageShader::DeleteShader() {
    while (CurrentState() == Compiling) SleepPumpingMessages(WaitStepMilliseconds);
    const std::uint32_t name = GlName();
    // RecompileName is a mark and not a GL object, so it must not reach the release.
    if (name != 0 && name != RecompileName) {
        GlRelease release;
        release.kind = GlObjectKind::Shader;
        release.handle = name;
        ReleaseGlObject(release);
    }
    m_glName.store(0, std::memory_order_release);
    m_state.store(New, std::memory_order_release);
}

}  // namespace mrth::render
