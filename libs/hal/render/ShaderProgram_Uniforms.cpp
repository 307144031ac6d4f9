// Uniform locations and values of programs.
#include <algorithm>
#include <cstring>

#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderProgram.h"
#include "heap/OptionalLock.h"

namespace mrth::render {
namespace {

// A uniform call reaches GL at once unless the caller's context records
// for a render thread; the recorded form comes with that thread.
bool CallerRecords() {
    const RenderDevice* const device = GetRenderDevice();
    const ImmediateRenderContext* const context = device != nullptr ? device->ThreadContext() : nullptr;
    return context != nullptr && context->IsRecording();
}

}  // namespace

std::int32_t ShaderProgram::GetUniformLocation(const UniformName& name) {
    if (name.text == nullptr) return -1;
    const OptionalLock lock(m_locationMutex, UniformsShared());
    const auto below = [](const LocationEntry& entry, std::uint64_t hash) { return entry.hash < hash; };
    auto at = std::lower_bound(m_locations.begin(), m_locations.end(), name.hash, below);
    // The hash finds the entries; the name tells colliding names apart.
    for (; at != m_locations.end() && at->hash == name.hash; ++at) {
        if (std::strcmp(at->name.c_str(), name.text) == 0) return at->location;
    }
    WaitUntilReady();
    // Without a program there is nothing to ask, and nothing worth keeping.
    if (m_glName == 0) return -1;
    const std::int32_t location = gl.GetUniformLocation(m_glName, name.text);
    m_locations.insert(at, LocationEntry{name.hash, name.text, location});
    return location;
}

void ShaderProgram::SetUniformInt(std::int32_t location, std::int32_t value) {
    if (location < 0) return;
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
    if (location < 0 || !m_values.SetArray(location, 1, &x)) return;
    if (CallerRecords() || GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform1f(location, x);
}

void ShaderProgram::SetUniform2f(std::int32_t location, float x, float y) {
    const float values[2] = {x, y};
    if (location < 0 || !m_values.SetArray(location, 2, values)) return;
    if (CallerRecords() || GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform2f(location, x, y);
}

void ShaderProgram::SetUniform4f(std::int32_t location, float x, float y, float z, float w) {
    const float values[4] = {x, y, z, w};
    if (location < 0 || !m_values.SetVec4(location, values)) return;
    if (CallerRecords() || GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform4fv(location, 1, values);
}

void ShaderProgram::SetUniform4fv(std::int32_t location, std::int32_t count, const float* values) {
    if (location < 0 || count <= 0 || values == nullptr) return;
    const auto words = static_cast<std::uint32_t>(count) * 4;
    if (!m_values.SetArray(location, words, values)) return;
    if (CallerRecords() || GetState() != Ready) return;
    BindForUniforms();
    gl.Uniform4fv(location, count, values);
}

void ShaderProgram::SetSamplerUniform(std::int32_t location, std::int32_t unit) {
    if (location >= 0) gl.Uniform1i(location, unit);
}

}  // namespace mrth::render
