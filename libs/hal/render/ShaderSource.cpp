/*
 * Seeds the stream with the stage's GLSL header, so that whatever is appended later follows the
 * #version line.
 */
#include "hal/render/ShaderSource.h"

namespace mrth::render {

ShaderSource::ShaderSource(std::uint32_t stage) : ShaderSource(stage, GlslDialect::FromDevice()) {}

ShaderSource::ShaderSource(std::uint32_t stage, const GlslDialect& dialect) : m_stage(stage) {
    m_stream << ShaderUtils::BuildGlslHeader(dialect, stage);
}

}  // namespace mrth::render
