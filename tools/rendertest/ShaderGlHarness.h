#pragma once
// Small GL helpers for the shader tests: contexts of a chosen kind, programs
// linked from stage texts with attributes bound by layout position, float
// colour targets, textures and read-back. They go straight through the
// dispatch table; the device's own programs and targets are not involved.

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hal/render/VertexLayout.h"
#include "platform/os/OsGlContextLayer.h"
#include "platform/os/OsGlWindow.h"

namespace mrth::render::test {

// A hidden window with a context of its own, current on the calling thread
// while the object lives. Major 0 asks for a compatibility context.
class GlContextScope {
public:
    static std::unique_ptr<GlContextScope> Create(int major, int minor, std::string& error);
    ~GlContextScope();
    GlContextScope(const GlContextScope&) = delete;
    GlContextScope& operator=(const GlContextScope&) = delete;

private:
    GlContextScope() = default;
    std::unique_ptr<os::OsGlWindow> m_window;
    os::GlContextHandle m_context = nullptr;
};

// Compiles one stage; the info log on failure.
bool CompileStage(GLenum stage, const std::string& text, std::string& log);

// A linked program (0 on failure, with the logs in log). Attribute i of the
// layout is bound to location i. feedback names vertex outputs to capture.
GLuint LinkProgram(const std::string& vertex, const std::string& fragment,
                   const VertexLayout& layout, std::string& log,
                   const std::vector<const char*>& feedback = {});

// A framebuffer with an RGBA32F colour texture and, when asked, a depth
// texture of the given format (0 for none), bound for drawing with the
// viewport set to its size.
class RenderTargetForTest {
public:
    RenderTargetForTest(int width, int height, GLenum depthFormat = 0);
    ~RenderTargetForTest();
    RenderTargetForTest(const RenderTargetForTest&) = delete;
    RenderTargetForTest& operator=(const RenderTargetForTest&) = delete;

    bool Complete() const;
    void Bind() const;
    // RGBA of one pixel.
    std::vector<float> Pixel(int x, int y) const;
    float Depth(int x, int y) const;
    std::vector<float> Depths() const;  // row by row from the bottom
    GLint Stencil(int x, int y) const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    GLuint m_depth = 0;
};

// Vertices interleaved as a layout of float attributes says, in a buffer
// with its vertex array, bound while the object lives.
class VerticesForTest {
public:
    VerticesForTest(const VertexLayout& layout, const std::vector<float>& vertices);
    ~VerticesForTest();
    VerticesForTest(const VerticesForTest&) = delete;
    VerticesForTest& operator=(const VerticesForTest&) = delete;

    // Draws them with the current program.
    void Draw(GLenum mode) const;

private:
    GLuint m_vertexArray = 0;
    GLuint m_buffer = 0;
    GLsizei m_count = 0;
};

// Draws vertices with program.
void DrawVertices(GLuint program, const VertexLayout& layout, const std::vector<float>& vertices,
                  GLenum mode);

// A texture of a target and format with nearest filtering and edge clamping,
// bound on unit `unit`.
GLuint MakeTexture2D(GLenum internalFormat, int width, int height, GLenum format, GLenum type,
                     const void* data, int unit);

void SetUniform1i(GLuint program, const char* name, GLint value);
void SetUniform1f(GLuint program, const char* name, GLfloat value);
void SetUniform2f(GLuint program, const char* name, GLfloat x, GLfloat y);
void SetUniform4f(GLuint program, const char* name, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void SetIdentityMatrix(GLuint program, const char* name);

}  // namespace mrth::render::test
