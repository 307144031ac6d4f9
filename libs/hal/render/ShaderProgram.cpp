// Creation, building, waiting and release of programs.
#include "hal/render/ShaderProgram.h"

#include <array>
#include <chrono>
#include <mutex>
#include <utility>

#include "core/TPSingleton.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlRelease.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/StageShaderCache.h"

namespace mrth::render {
namespace {

constexpr const char* CreateProgramTaskName = "mrth::render::ShaderProgram::CreateFromSourceString";

// Both entry points are needed, as Link sets the retrievable hint before linking and FinishLink
// reads the binary afterwards.
bool DeviceHasProgramBinaries() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr && device->Caps().programBinaries && gl.GetProgramBinary != nullptr &&
           gl.ProgramParameteri != nullptr;
}

bool DeviceBuildsOnWorkers() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr && device->Caps().asyncProgramCreation;
}

// The calling thread's context, or null.
ImmediateRenderContext* CallerContext() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr ? device->ThreadContext() : nullptr;
}

}  // namespace

// Makes no GL object and does not join the frame-end hooks yet; Create joins them once there is a
// worker task to watch.
ShaderProgram::ShaderProgram(std::string name)
    : FrameEndHook(HookRegistration::Later), m_name(std::move(name)) {
    m_header.Stamp();
    m_header.state = GetRenderDevice() != nullptr ? 1 : 3;
    m_locations.reserve(32);
}

ShaderProgram::~ShaderProgram() {
    // Out of the pending list first: the frame-end walk must not see a
    // program being torn down.
    LeaveFrameEndHooks();
    (void)Release();
    // Release returns early in state None and looks at the fence only while it is marked pending,
    // so the fence is deleted here in any case.
    const std::lock_guard lock(m_fenceMutex);
    m_fence.Delete();
}

// The hash is taken before the text is moved away and is stored beside it, because FinishLink may
// drop the text while the stage caches are still addressed by hash.
void ShaderProgram::SetText(Stage& stage, std::string text) {
    stage.hash = Fnv1a32(text);
    stage.text = std::move(text);
}

void ShaderProgram::SetSources(std::string vertex, std::string fragment, std::string compute) {
    SetText(m_vertex, std::move(vertex));
    SetText(m_fragment, std::move(fragment));
    SetText(m_compute, std::move(compute));
}

// Flags, layout and texts are all set before Create, since the build may start on a worker at once
// and Link reads the layout. A null attribute list counts as empty whatever count says.
bool ShaderProgram::CreateFromSourceString(std::string vertex, std::string fragment,
                                           const VertexAttributeDesc* attributes, std::size_t count,
                                           std::uint8_t flags) {
    m_flags = flags;
    (void)m_layout.SetAttributes(attributes, attributes != nullptr ? count : 0);
    SetSources(std::move(vertex), std::move(fragment));
    return Create();
}

// Vertex and fragment texts are emptied too, so a program that used to draw keeps no stage from
// then; Build skips a stage with an empty text.
bool ShaderProgram::CreateComputeFromSourceString(std::string compute, std::uint8_t flags) {
    m_flags = flags;
    (void)m_layout.SetAttributes(nullptr, 0);
    SetSources({}, {}, std::move(compute));
    return Create();
}

bool ShaderProgram::CreateFromSourceString() {
    return Create();
}

// Without a worker the result is that of the finished build. With one, true only says that the
// task was submitted, and success or failure shows later in the state.
bool ShaderProgram::Create() {
    // A program made again lets go of what it held first.
    if (GetState() != None) (void)Release();
    // The flag is cleared in the member, not just for this call, because WaitForCreation reads it
    // to tell whether there can be a task to wait for.
    if (!DeviceBuildsOnWorkers()) m_flags &= static_cast<std::uint8_t>(~CompileOnWorker);
    m_state.store(Creating, std::memory_order_release);
    if ((m_flags & CompileOnWorker) == 0) return Build();

    // The program is off the frame-end list while m_creation is replaced, because OnFrameEnd reads
    // that future; it joins again once the new one is in place.
    LeaveFrameEndHooks();
    // The task holds a bare this, so the program must outlive it. Release, which the destructor
    // calls too, waits for the task before taking anything apart.
    m_creation = TPSingleton::Instance()
                     .SubmitTask(CreateProgramTaskName,
                                 [this] {
                                     ImmediateRenderContext* const context = CallerContext();
                                     // A worker without a context of its own leaves
                                     // the build to the thread that waits for it.
                                     if (context == nullptr) return false;
                                     // The context is locked only when it is not recording, and
                                     // unlocked only if the lock was really taken.
                                     const bool locked = !context->IsRecording() && context->Lock();
                                     const bool built = Build();
                                     if (locked) context->Unlock();
                                     return built;
                                 })
                     .share();
    JoinFrameEndHooks();
    return true;
}

// Runs on the calling thread, a worker or a waiting thread, and takes the state from Creating
// through Linking to Ready. Any failure gives back the stages taken so far and ends in Failed.
bool ShaderProgram::Build() {
    const auto fail = [this] {
        (void)ReleaseObjects();
        // Stored after ReleaseObjects, which sets the state to None and would otherwise wipe out
        // the failure.
        m_state.store(Failed, std::memory_order_release);
        return false;
    };
    if (!m_vertex.text.empty() && !AcquireStage(m_vertex, StageKind::Vertex)) return fail();
    if (!m_fragment.text.empty() && !AcquireStage(m_fragment, StageKind::Fragment)) return fail();
    if (!m_compute.text.empty() && !AcquireStage(m_compute, StageKind::Compute)) return fail();

    m_glName = gl.CreateProgram();
    if (m_glName == 0) return fail();
    {
        // Taken in stage order (vertex, fragment, compute), so no two
        // programs hold them crosswise; let go before a failed link
        // releases the stages.
        std::array<std::unique_lock<std::mutex>, 3> linking;
        // Counts the locks really taken, so the slots fill without gaps: vertex and fragment use 0
        // and 1, while a compute program uses only slot 0.
        std::size_t held = 0;
        for (const Stage* const stage : {&m_vertex, &m_fragment, &m_compute}) {
            if (stage->shader != nullptr)
                linking[held++] = std::unique_lock(stage->shader->LinkMutex());
        }
        Link();
    }
    return FinishLink();
}

// Finds the compiled stage for a text, either shared through the device's cache for that kind or
// private to this program. True only if the stage ended up compiled.
bool ShaderProgram::AcquireStage(Stage& stage, StageKind kind) {
    if (stage.shader != nullptr) {
        // The cache is held weakly and may be gone already; then dropping this program's own
        // reference is all that is left to do.
        if (const auto cache = stage.cache.lock()) {
            cache->Release(stage.hash, stage.shader);
        }
        stage.shader.reset();
    }
    const RenderDevice* const device = GetRenderDevice();
    std::shared_ptr<StageShaderCache> cache =
        device != nullptr ? device->StageShaders(kind) : nullptr;
    if (cache == nullptr) {
        // No device caches: a stage of this program's own.
        stage.shader = std::make_shared<StageShader>(kind, stage.text);
        stage.shader->StoreState(stage.shader->Compile(stage.text, m_flags));
        stage.cache.reset();
        return stage.shader->CurrentState() == StageShader::Compiled;
    }
    StageShaderCache::Lookup lookup = cache->GetOrCreate(stage.hash, stage.text);
    // Whoever added the entry compiles it and stores the outcome; a program that finds it there
    // waits instead of compiling the same text twice.
    if (lookup.created) {
        lookup.stage->StoreState(lookup.stage->Compile(stage.text, m_flags));
        // A text that failed is compiled again by the next program.
        if (lookup.stage->GlName() == 0) cache->Remove(stage.hash, lookup.stage.get());
    } else {
        (void)lookup.stage->WaitCompiled(stage.text, m_flags);
    }
    // A failed stage is stored as well, so that Build's failure path can hand it back through
    // ReleaseObjects.
    stage.shader = std::move(lookup.stage);
    stage.cache = cache;
    return stage.shader->CurrentState() == StageShader::Compiled;
}

// The binary hint and the attribute locations only take effect at the next link, so both come
// before LinkProgram. Locations follow the layout's order: its third attribute gets location 2.
// The outcome is not looked at here but in FinishLink.
void ShaderProgram::Link() {
    m_state.store(Linking, std::memory_order_release);
    if (DeviceHasProgramBinaries()) {
        gl.ProgramParameteri(m_glName, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    }
    for (const Stage* const stage : {&m_vertex, &m_fragment, &m_compute}) {
        if (stage->shader != nullptr) gl.AttachShader(m_glName, stage->shader->GlName());
    }
    for (std::size_t i = 0; i < m_layout.Count(); ++i) {
        gl.BindAttribLocation(m_glName, static_cast<GLuint>(i), m_layout.Attribute(i).name.c_str());
    }
    gl.LinkProgram(m_glName);
}

bool ShaderProgram::FinishLink() {
    m_header.Stamp();
    GLint linked = GL_FALSE;
    gl.GetProgramiv(m_glName, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        (void)ReleaseObjects();
        m_state.store(Failed, std::memory_order_release);
        return false;
    }
    gl.GetProgramiv(m_glName, GL_ATTACHED_SHADERS, &m_attachedShaders);
    gl.GetProgramiv(m_glName, GL_ACTIVE_UNIFORMS, &m_activeUniforms);
    gl.GetProgramiv(m_glName, GL_ACTIVE_ATTRIBUTES, &m_activeAttributes);
    // A fresh link resets the uniforms in GL, so values remembered from an earlier one no longer
    // hold and would make new settings look redundant.
    m_values.SetThreadSafe(UniformsShared());
    m_values.Clear();
    m_intValues.clear();

    if (DeviceHasProgramBinaries()) {
        GLint length = 0;
        gl.GetProgramiv(m_glName, GL_PROGRAM_BINARY_LENGTH, &length);
        // The compute text is not counted, so a compute program has a sum of 0 and never keeps a
        // binary. With texts of 5000 and 3000 bytes a binary of 6000 is kept and one of 8000 is
        // not.
        const std::size_t texts = m_vertex.text.size() + m_fragment.text.size();
        // Kept only when smaller than the texts it replaces.
        if (length > 0 && static_cast<std::size_t>(length) < texts) {
            m_binary.resize(static_cast<std::size_t>(length));
            GLsizei written = 0;
            GLenum format = 0;
            gl.GetProgramBinary(m_glName, length, &written, &format, m_binary.data());
            // Nothing written means the binary could not be had; the texts are then left in place.
            if (written < 1) {
                m_binaryFormat = 0;
                m_binary.clear();
            } else {
                m_binaryFormat = format;
                m_binary.resize(static_cast<std::size_t>(written));
                // Assigning a new string gives the memory back, where clear() would usually keep
                // the buffer.
                m_vertex.text = std::string();
                m_fragment.text = std::string();
            }
        }
    }
    {
        // The fence marks the point in this thread's GL stream after the link; WaitUntilReady
        // waits for it before the program is used from elsewhere.
        const std::lock_guard lock(m_fenceMutex);
        m_fence.Delete();
        (void)m_fence.Insert();
        m_fencePending.store(m_fence.IsSet(), std::memory_order_release);
    }
    // Stored last, so a thread that sees Ready also finds the counts, the cleared values and the
    // fence in place.
    m_state.store(Ready, std::memory_order_release);
    return true;
}

// Waits for the worker task, if there is one. A task that found no context leaves the state at
// Creating; with buildLeftover the waiting thread then builds the program itself, without it the
// program stays unbuilt.
void ShaderProgram::WaitForCreation(bool buildLeftover) {
    if ((m_flags & CompileOnWorker) == 0) return;
    const State state = GetState();
    if (state != Creating && state != Linking) return;
    if (m_creation.valid()) m_creation.wait();
    if (!buildLeftover) return;
    // Several threads may wait for the same program. The state is read again under the lock, so
    // the first builds and the rest find it past Creating.
    const std::lock_guard lock(m_buildMutex);
    if (GetState() == Creating) (void)Build();
}

// Returning does not mean success, as the build may have failed; EnsureReady reads the state again
// for that reason.
void ShaderProgram::WaitUntilReady() {
    WaitForCreation(true);
    if (!m_fencePending.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(m_fenceMutex);
    m_fence.WaitAndDelete();
    m_fencePending.store(false, std::memory_order_release);
}

// Returns the state the program was in before, None if there was nothing to release.
ShaderProgram::State ShaderProgram::Release() {
    if (GetState() == None) return None;
    // A build nobody ran is not run now just to be deleted.
    WaitForCreation(false);
    // The exchange lets just one caller deal with the pending fence.
    if (m_fencePending.exchange(false, std::memory_order_acq_rel)) {
        const std::lock_guard lock(m_fenceMutex);
        // Only a thread with a context has a GL stream to order; elsewhere
        // the fence just goes.
        if (ThreadHasGlContext()) {
            m_fence.WaitAndDelete();
        } else {
            m_fence.Delete();
        }
    }
    return ReleaseObjects();
}

// Lets go of stages, program and everything learnt from the link, but not of texts, flags or
// layout: Create gets here with the new ones already set.
ShaderProgram::State ShaderProgram::ReleaseObjects() {
    for (Stage* const stage : {&m_compute, &m_fragment, &m_vertex}) {
        if (stage->shader == nullptr) continue;
        if (const auto cache = stage->cache.lock()) {
            cache->Release(stage->hash, stage->shader);
        }
        stage->shader.reset();
        stage->cache.reset();
    }
    const bool hadProgram = m_glName != 0;
    if (hadProgram) {
        // At once where this thread may; else on the main context's owner
        // thread (GlRelease.h), as the stages that go with the last program.
        GlRelease release;
        release.kind = GlObjectKind::Program;
        release.handle = std::exchange(m_glName, 0u);
        ReleaseGlObject(release);
    }
    const auto old = static_cast<State>(m_state.exchange(None, std::memory_order_acq_rel));
    m_attachedShaders = 0;
    m_activeUniforms = 0;
    m_activeAttributes = 0;
    if (hadProgram) {
        m_values.Clear();
        m_intValues.clear();
        // Uniform locations belong to the program that was linked, so the remembered ones go with
        // it, under their own lock.
        const std::lock_guard lock(m_locationMutex);
        m_locations.clear();
    }
    return old;
}

// Asks the future with a zero timeout, so the frame never waits for a build. It only takes the
// program off the list; a build the worker left undone stays for WaitUntilReady.
void ShaderProgram::OnFrameEnd() {
    using namespace std::chrono_literals;
    if (!m_creation.valid() || m_creation.wait_for(0s) == std::future_status::ready) {
        LeaveFrameEndHooks();
    }
}

// Where the thread has a context the bind goes through its state, which then knows the current
// program; otherwise the name goes straight to GL.
void ShaderProgram::BindForUniforms() {
    if (ImmediateRenderContext* const context = CallerContext()) {
        context->Gl().UseProgram(this);
    } else {
        gl.UseProgram(m_glName);
    }
}

// None and Failed give false at once, as there is nothing to wait for. Only a build under way is
// waited for, and its result is then read from the state.
bool ShaderProgram::EnsureReady() {
    const State state = GetState();
    if (state == Ready) return true;
    if (state != Creating && state != Linking) return false;
    WaitUntilReady();
    return GetState() == Ready;
}

}  // namespace mrth::render
