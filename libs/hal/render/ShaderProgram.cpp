#include "hal/render/ShaderProgram.h"

#include "hal/render/GlDispatch.h"

namespace mrth::render {

void ShaderProgram::SetSamplerUniform(std::int32_t location, std::int32_t unit) {
    if (location >= 0) gl.Uniform1i(location, unit);
}

}  // namespace mrth::render
