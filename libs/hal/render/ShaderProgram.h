#pragma once
// A GL program object as the state cache uses it: its GL name, its last use
// and the sampler uniforms of the textures a pipeline binds. Building
// programs from their stage texts (and waiting for builds on other threads)
// comes with the program code itself; until then a program is ready as soon
// as it has a name.

#include <cstdint>
#include <string>

namespace mrth::render {

class ShaderProgram {
public:
    explicit ShaderProgram(std::string name = {}) : m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }
    std::uint32_t GlName() const { return m_glName; }
    // Adopts a linked GL program.
    void SetGlName(std::uint32_t name) { m_glName = name; }

    // Makes the program usable on the calling context. Programs are built
    // synchronously here, so there is nothing to wait for yet.
    void WaitUntilReady() {}

    // Points a sampler uniform of the current program at a texture unit;
    // nothing for location -1.
    void SetSamplerUniform(std::int32_t location, std::int32_t unit);

    // Application seconds of the last UseProgram.
    float LastUseSeconds() const { return m_lastUseSeconds; }
    void StampLastUse(float seconds) { m_lastUseSeconds = seconds; }

private:
    std::string m_name;
    std::uint32_t m_glName = 0;
    float m_lastUseSeconds = 0.0f;
};

}  // namespace mrth::render
