/*
 * Sets up a GL context on a hidden window, then compiles, links, draws and reads back through it.
 * A GlContextScope comes first, since the rest needs a current context and the entry points loaded
 * there. The helpers share that context's state: the current program, the bound framebuffer and
 * the pixel alignments stay as the last call left them. Programs and textures are returned as bare
 * GL names for the caller to delete, while render targets and vertices delete their own.
 */
#include "rendertest/ShaderGlHarness.h"

#include "hal/render/GlDispatch.h"

namespace mrth::render::test {

std::unique_ptr<GlContextScope> GlContextScope::Create(int major, int minor, std::string& error) {
    // Every early return below destroys the scope, so the destructor must cope with a missing
    // window or context.
    std::unique_ptr<GlContextScope> scope(new GlContextScope());
    scope->m_window = os::OsGlWindow::CreateHidden(16, 16, {}, error);
    if (!scope->m_window) return nullptr;
    os::OsGlContextLayer& layer = os::SdlGlContextLayer();
    os::GlContextRequest request;
    request.major = major;
    request.minor = minor;
    scope->m_context = layer.CreateContext(scope->m_window->Handle(), request);
    if (scope->m_context == nullptr) {
        error = layer.LastError();
        return nullptr;
    }
    // GLEW looks functions up through the current context, so this has to follow the context's
    // creation. 0 means success.
    if (const unsigned code = LoadGlEntryPointsWithGlew(); code != 0) {
        error = GlewErrorText(code);
        return nullptr;
    }
    return scope;
}

// The body runs before the members are destroyed, so the context is released and deleted while its
// window still exists.
GlContextScope::~GlContextScope() {
    os::OsGlContextLayer& layer = os::SdlGlContextLayer();
    if (m_context != nullptr) {
        (void)layer.MakeCurrent({}, nullptr);
        (void)layer.DeleteContext(m_context);
    }
}

namespace {

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    // The length GL reports counts the terminating null, so the buffer has room for it. A length
    // of 0 means there is no log and gives an empty string.
    if (length > 0) gl.GetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

// Gives a shader the caller must delete, or 0 with the log appended. Appending rather than
// assigning lets one string collect the logs of several stages.
GLuint MakeShader(GLenum stage, const std::string& text, std::string& log) {
    const GLuint shader = gl.CreateShader(stage);
    const char* source = text.c_str();
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log += ShaderLog(shader);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool CompileStage(GLenum stage, const std::string& text, std::string& log) {
    const GLuint shader = MakeShader(stage, text, log);
    if (shader == 0) return false;
    gl.DeleteShader(shader);
    return true;
}

GLuint LinkProgram(const std::string& vertex, const std::string& fragment,
                   const VertexLayout& layout, std::string& log,
                   const std::vector<const char*>& feedback) {
    // Both stages are compiled before either result is looked at, so a single call reports the
    // errors of both.
    const GLuint vs = MakeShader(GL_VERTEX_SHADER, vertex, log);
    const GLuint fs = MakeShader(GL_FRAGMENT_SHADER, fragment, log);
    if (vs == 0 || fs == 0) {
        if (vs != 0) gl.DeleteShader(vs);
        if (fs != 0) gl.DeleteShader(fs);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    // Attribute locations and feedback outputs take effect only at the next link, so both are set
    // before LinkProgram.
    for (std::size_t i = 0; i < layout.Count(); ++i) {
        gl.BindAttribLocation(program, static_cast<GLuint>(i), layout.Attribute(i).name.c_str());
    }
    if (!feedback.empty()) {
        glTransformFeedbackVaryings(program, static_cast<GLsizei>(feedback.size()), feedback.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    gl.LinkProgram(program);
    // The shaders are still attached, so GL only marks them here and frees them when the program
    // is deleted. That leaves the caller one name to look after.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        if (length > 0) gl.GetProgramInfoLog(program, length, nullptr, text.data());
        log += text;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

RenderTargetForTest::RenderTargetForTest(int width, int height, GLenum depthFormat)
    : m_width(width), m_height(height) {
    // A unit of its own, so the tests' texture bindings stay as they are.
    gl.ActiveTexture(GL_TEXTURE31);
    gl.GenFramebuffers(1, &m_framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.GenTextures(1, &m_colour);
    gl.BindTexture(GL_TEXTURE_2D, m_colour);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    // The default minifying filter wants mipmaps, and only level 0 exists; without this the
    // texture would be incomplete when sampled.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
    if (depthFormat != 0) {
        // GL_DEPTH24_STENCIL8 packs both values in one texel, so it needs the packed transfer type
        // and the combined attachment. Any other format is treated as depth alone.
        const bool stencil = depthFormat == GL_DEPTH24_STENCIL8;
        gl.GenTextures(1, &m_depth);
        gl.BindTexture(GL_TEXTURE_2D, m_depth);
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(depthFormat), width, height, 0,
                      stencil ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT,
                      stencil ? GL_UNSIGNED_INT_24_8 : GL_FLOAT, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER,
                                stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_TEXTURE_2D, m_depth, 0);
    }
    // The new textures stay bound on unit 31, while unit 0 is active again for code that assumes
    // the default.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Viewport(0, 0, width, height);
}

RenderTargetForTest::~RenderTargetForTest() {
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &m_framebuffer);
    gl.DeleteTextures(1, &m_colour);
    if (m_depth != 0) gl.DeleteTextures(1, &m_depth);
}

bool RenderTargetForTest::Complete() const {
    // The check works on the bound framebuffer, so asking also makes this target the one drawn to;
    // the viewport is left alone, unlike in Bind.
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void RenderTargetForTest::Bind() const {
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.Viewport(0, 0, m_width, m_height);
}

std::vector<float> RenderTargetForTest::Pixel(int x, int y) const {
    // A failed read leaves the buffer untouched, so four values of -1 hint that nothing was read.
    // y counts from the bottom, as GL does.
    std::vector<float> rgba(4, -1.0f);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba.data());
    return rgba;
}

float RenderTargetForTest::Depth(int x, int y) const {
    float depth = -1.0f;
    // Only the read binding moves, so a test can look at this target while drawing goes on to
    // another.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    gl.ReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

std::vector<float> RenderTargetForTest::Depths() const {
    std::vector<float> depths(static_cast<std::size_t>(m_width) *
                              static_cast<std::size_t>(m_height));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // The vector has no room for row padding. With an alignment of 8 and a width of 3, each
    // 12-byte row would take 16 bytes and the read would run past the end.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, m_width, m_height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    return depths;
}

// Needs a target made with GL_DEPTH24_STENCIL8, the one format here that attaches stencil bits.
// The byte read is widened, so results run from 0 to 255.
GLint RenderTargetForTest::Stencil(int x, int y) const {
    GLubyte stencil = 0;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    return stencil;
}

VerticesForTest::VerticesForTest(const VertexLayout& layout, const std::vector<float>& vertices) {
    gl.GenVertexArrays(1, &m_vertexArray);
    gl.BindVertexArray(m_vertexArray);
    gl.GenBuffers(1, &m_buffer);
    // glVertexAttribPointer records the buffer bound at the time of the call, so the buffer is
    // bound before the attributes are described.
    gl.BindBuffer(GL_ARRAY_BUFFER, m_buffer);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                  vertices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(layout.Stride(0));
    for (std::size_t i = 0; i < layout.Count(); ++i) {
        const auto location = static_cast<GLuint>(i);
        // Formats 0 to 3 are one to four floats.
        const auto components = static_cast<GLint>(layout.Attribute(i).format + 1);
        // With a buffer bound, GL takes the pointer argument as a byte offset into it.
        const auto offset = static_cast<std::uintptr_t>(layout.Offset(i));
        gl.EnableVertexAttribArray(location);
        gl.VertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offset));
    }
    // Whole vertices only: 30 floats are 120 bytes, which at a stride of 20 make 6 vertices, and a
    // partial one at the end is dropped. The stride must not be 0.
    m_count =
        static_cast<GLsizei>(vertices.size() * sizeof(float) / static_cast<std::size_t>(stride));
}

VerticesForTest::~VerticesForTest() {
    gl.BindVertexArray(0);
    gl.DeleteBuffers(1, &m_buffer);
    gl.DeleteVertexArrays(1, &m_vertexArray);
}

void VerticesForTest::Draw(GLenum mode) const {
    gl.BindVertexArray(m_vertexArray);
    gl.DrawArrays(mode, 0, m_count);
}

void DrawVertices(GLuint program, const VertexLayout& layout, const std::vector<float>& vertices,
                  GLenum mode) {
    // The buffer and vertex array live for this one draw; GL keeps deleted storage until the
    // commands using it are done. The program stays current afterwards.
    const VerticesForTest input(layout, vertices);
    gl.UseProgram(program);
    input.Draw(mode);
}

GLuint MakeTexture2D(GLenum internalFormat, int width, int height, GLenum format, GLenum type,
                     const void* data, int unit) {
    GLuint texture = 0;
    gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Rows are taken as tightly packed. With the default alignment of 4, a row of 3 one-byte
    // texels would be read as 4 bytes and the picture would shear.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format,
                  type, data);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.ActiveTexture(GL_TEXTURE0);
    return texture;
}

// Uniform calls write to the current program, so each setter makes its program current first and
// leaves it so. A name the linked program doesn't have gives location -1, which GL silently
// ignores. For a sampler the value is the texture unit.
void SetUniform1i(GLuint program, const char* name, GLint value) {
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, name), value);
}

void SetUniform1f(GLuint program, const char* name, GLfloat value) {
    gl.UseProgram(program);
    gl.Uniform1f(gl.GetUniformLocation(program, name), value);
}

void SetUniform2f(GLuint program, const char* name, GLfloat x, GLfloat y) {
    gl.UseProgram(program);
    const GLfloat values[2] = {x, y};
    gl.Uniform2fv(gl.GetUniformLocation(program, name), 1, values);
}

void SetUniform4f(GLuint program, const char* name, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    gl.UseProgram(program);
    gl.Uniform4f(gl.GetUniformLocation(program, name), x, y, z, w);
}

void SetIdentityMatrix(GLuint program, const char* name) {
    // The identity equals its transpose, so row or column order makes no difference here.
    static constexpr GLfloat Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gl.UseProgram(program);
    gl.UniformMatrix4fv(gl.GetUniformLocation(program, name), 1, GL_FALSE, Identity);
}

}  // namespace mrth::render::test
