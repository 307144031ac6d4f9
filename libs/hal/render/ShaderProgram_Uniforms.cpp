// Uniform locations and values of programs.
#include <algorithm>
#include <cstring>
#include <memory>

#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderProgram.h"
#include "heap/OptionalLock.h"

namespace mrth::render {
namespace {

// The main context when the caller records for its render thread: uniform
// values then reach GL there, in recording order.
ImmediateRenderContext* RecordingMain() {
    // Yields null without a device, without a main context or while that context is not recording;
    // callers take null as leave to call GL themselves.
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    return main != nullptr && main->IsRecording() ? main : nullptr;
}

}  // namespace

// Looks the name up in a vector kept sorted by hash, and asks GL only on a miss. The answer is
// stored even when it is -1, so a uniform the program lacks costs one query, not one per call.
std::int32_t ShaderProgram::GetUniformLocation(const UniformName& name) {
    if (name.text == nullptr) return -1;
    // Held to the end of the method when the caches are shared, through the wait and the GL query
    // too, so the insert position found below stays valid against other threads.
    const OptionalLock lock(m_locationMutex, UniformsShared());
    const auto below = [](const LocationEntry& entry, std::uint64_t hash) { return entry.hash < hash; };
    auto at = std::lower_bound(m_locations.begin(), m_locations.end(), name.hash, below);
    // The hash finds the entries; the name tells colliding names apart.
    for (; at != m_locations.end() && at->hash == name.hash; ++at) {
        if (std::strcmp(at->name.c_str(), name.text) == 0) return at->location;
    }
    // Only a miss has to wait for the build; names already cached are answered above without it.
    WaitUntilReady();
    // Without a program there is nothing to ask, and nothing worth keeping.
    if (m_glName == 0) return -1;
    const std::int32_t location = gl.GetUniformLocation(m_glName, name.text);
    // The scan stopped just past the entries with an equal hash, so inserting there keeps the
    // vector sorted for the next lower_bound.
    m_locations.insert(at, LocationEntry{name.hash, name.text, location});
    return location;
}

void ShaderProgram::SetUniformInt(std::int32_t location, std::int32_t value) {
    if (location < 0) return;
    // Integers have their own map, apart from m_values. A repeated value returns here, before any
    // wait for a build.
    const auto cached = m_intValues.find(location);
    if (cached != m_intValues.end() && cached->second == value) return;
    // A build still running finishes first; a program that is not linked
    // keeps nothing, so the value is sent once it is.
    if (!EnsureReady()) return;
    m_intValues[location] = value;
    BindForUniforms();
    gl.Uniform1i(location, value);
}

void ShaderProgram::SetUniform1f(std::int32_t location, float x) {
    // A false result from SetArray means the value is unchanged, and the call ends without
    // touching GL.
    if (location < 0 || !m_values.SetArray(location, 1, &x)) return;
    if (ImmediateRenderContext* const main = RecordingMain()) {
        // The location and value are captured by copy, since the command may run after this call
        // returns. Readiness is tested inside the command, because it matters at replay and not at
        // recording.
        main->RunOrRecord([this, location, x](ImmediateRenderContext& context) {
            if (!UsableOn(context)) return;
            BindForUniforms();
            gl.Uniform1f(location, x);
        });
        return;
    }
    if (GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform1f(location, x);
}

void ShaderProgram::SetUniform2f(std::int32_t location, float x, float y) {
    const float values[2] = {x, y};
    if (location < 0 || !m_values.SetArray(location, 2, values)) return;
    if (ImmediateRenderContext* const main = RecordingMain()) {
        // Both components travel by value in the command, so no frame memory is needed as it is
        // for the vec4 forms.
        main->RunOrRecord([this, location, x, y](ImmediateRenderContext& context) {
            if (!UsableOn(context)) return;
            BindForUniforms();
            gl.Uniform2f(location, x, y);
        });
        return;
    }
    if (GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform2f(location, x, y);
}

void ShaderProgram::SetUniform4f(std::int32_t location, float x, float y, float z, float w) {
    const float values[4] = {x, y, z, w};
    if (location < 0 || !m_values.SetVec4(location, values)) return;
    if (RecordingMain() != nullptr) {
        // The local array is enough here: RecordUniform4fv copies it before returning.
        RecordUniform4fv(location, 1, values);
        return;
    }
    if (GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform4fv(location, 1, values);
}

void ShaderProgram::SetUniform4fv(std::int32_t location, std::int32_t count, const float* values) {
    if (location < 0 || count <= 0 || values == nullptr) return;
    // The cache counts single floats while GL counts vec4s: a count of 3 compares 12 floats.
    const auto words = static_cast<std::uint32_t>(count) * 4;
    if (!m_values.SetArray(location, words, values)) return;
    if (RecordingMain() != nullptr) {
        RecordUniform4fv(location, count, values);
        return;
    }
    if (GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform4fv(location, count, values);
}

bool ShaderProgram::UsableOn(ImmediateRenderContext& context) const {
    return context.IsResourceReady(this) && GetState() == Ready;
}

// Requires a recording main context, as its two callers have checked; the pointer is used without
// a test. For a count of 3 it copies 12 floats, 48 bytes.
void ShaderProgram::RecordUniform4fv(std::int32_t location, std::int32_t count,
                                     const float* values) {
    ImmediateRenderContext* const main = RecordingMain();
    const auto words = static_cast<std::size_t>(count) * 4;
    // The caller's array may be gone by the replay: a copy in frame memory,
    // or one the command owns between frames.
    ImmediateRenderContext::RecordingScope scope(*main);
    const FrameMemory memory = main->AllocateFrameMemory(words * sizeof(float));
    std::unique_ptr<float[]> owned;
    float* copy = static_cast<float*>(memory.pointer);
    if (copy == nullptr) {
        owned = std::make_unique<float[]>(words);
        copy = owned.get();
    }
    std::memcpy(copy, values, words * sizeof(float));
    // Moving the owner into the command leaves the array where it is, so copy stays valid until
    // the command is destroyed. With frame memory the owner is empty.
    main->RunOrRecord([this, location, count, copy, owned = std::move(owned)](
                          ImmediateRenderContext& context) {
        if (!UsableOn(context)) return;
        BindForUniforms();
        gl.Uniform4fv(location, count, copy);
    });
}

// Goes straight to GL, past the value cache and BindForUniforms. glUniform1i acts on the current
// program, so this one must already be bound.
void ShaderProgram::SetSamplerUniform(std::int32_t location, std::int32_t unit) {
    if (location >= 0) gl.Uniform1i(location, unit);
}

}  // namespace mrth::render
