#pragma once
// Small GL fixtures for draw tests: programs compiled straight through the
// dispatch table, buffers made from data, one pixel read back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/ShaderProgram.h"

namespace mrth::render::drawtest {

// One triangle over the whole window, from the vertex index alone; wound
// clockwise, as the first raster preset culls the other side.
inline constexpr const char* FullWindowVertex = R"(#version 430 core
void main() {
    vec2 corner = vec2(float((gl_VertexID & 2) << 1) - 1.0, float((gl_VertexID & 1) << 2) - 1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

inline GLuint CompileStage(GLenum type, const char* source) {
    const GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << log;
    }
    return shader;
}

// A linked program in the record the state cache takes.
inline void BuildProgram(ShaderProgram& program, const char* vertex, const char* fragment) {
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment);
    const GLuint name = gl.CreateProgram();
    gl.AttachShader(name, vs);
    gl.AttachShader(name, fs);
    gl.LinkProgram(name);
    GLint ok = 0;
    gl.GetProgramiv(name, GL_LINK_STATUS, &ok);
    EXPECT_NE(ok, 0);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    program.SetGlName(name);
}

inline void DeleteProgram(ShaderProgram& program) {
    gl.DeleteProgram(program.GlName());
    program.SetGlName(0);
}

// Fills a buffer record with a GL buffer holding the bytes.
template <typename T>
void FillBuffer(GpuBuffer& buffer, const std::vector<T>& data, GLenum target = GL_ARRAY_BUFFER) {
    gl.GenBuffers(1, &buffer.name);
    gl.BindBuffer(target, buffer.name);
    gl.BufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
                  GL_STATIC_DRAW);
    gl.BindBuffer(target, 0);
    buffer.size = static_cast<std::uint32_t>(data.size() * sizeof(T));
    buffer.allocatedSize = buffer.size;
}

inline void DropBuffer(GpuBuffer& buffer) {
    gl.DeleteBuffers(1, &buffer.name);
    buffer.name = 0;
}

using Pixel = std::array<GLubyte, 4>;
inline constexpr Pixel Red{255, 0, 0, 255};
inline constexpr Pixel Green{0, 255, 0, 255};

inline Pixel ReadPixel(int x, int y) {
    std::array<GLubyte, 4> pixel{};
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

}  // namespace mrth::render::drawtest
