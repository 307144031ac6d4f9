#pragma once
// A stage text under construction: the dialect header of its stage, then
// whatever its creator appends. The text is taken out as one string when
// the program is made.

#include <cstdint>
#include <sstream>
#include <string>

#include "hal/render/ShaderUtils.h"

namespace mrth::render {

class ShaderSource {
public:
    // Starts with the header for the device's GLSL version and capabilities.
    explicit ShaderSource(std::uint32_t stage);
    // Starts with the header for a given dialect.
    ShaderSource(std::uint32_t stage, const GlslDialect& dialect);

    static ShaderSource MakeVertex() { return ShaderSource(VertexStage); }
    static ShaderSource MakeFragment() { return ShaderSource(FragmentStage); }

    template <typename T>
    ShaderSource& operator<<(const T& value) {
        m_stream << value;
        return *this;
    }

    std::uint32_t Stage() const { return m_stage; }
    std::string Text() const { return m_stream.str(); }

private:
    std::uint32_t m_stage;
    std::ostringstream m_stream;
};

}  // namespace mrth::render
