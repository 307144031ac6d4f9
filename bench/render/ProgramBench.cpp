// A repeated identical draw submitted through the context beside the GL
// calls of that draw issued through the dispatch table without the cache;
// an unchanged SetUniform4f beside a plain glUniform4f; a uniform location
// found in the program's cache beside glGetUniformLocation.
//
// Needs a display: run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/StandardStates.h"
#include "platform/os/OsGlWindow.h"
#include "rendertest/GlCallCounter.h"
#include "rendertest/BenchMainContext.h"

namespace mrth::render {
namespace {

constexpr int WindowSize = 64;

constexpr const char* Vertex = R"(#version 430 core
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";
constexpr const char* Fragment = R"(#version 430 core
uniform vec4 uColour;
out vec4 fragColour;
void main() { fragColour = uColour; }
)";

// One hidden window with a main context and a program for the whole run.
struct Device {
    Device() : window(test::CreateBenchMainContext(WindowSize, false)) {
        GetRenderDevice()->MutableCaps().asyncProgramCreation = false;
        program = std::make_unique<ShaderProgram>("bench");
        if (!program->CreateFromSourceString(Vertex, Fragment, nullptr, 0, 0)) std::exit(1);
    }

    ImmediateRenderContext& Context() { return *GetRenderDevice()->MainContext(); }

    std::unique_ptr<os::OsGlWindow> window;
    std::unique_ptr<ShaderProgram> program;
};

Device& TheDevice() {
    static Device device;
    return device;
}

// The draw: the program with the alpha-blend preset over the back buffer,
// one viewport, no scissor.
void FillCall(DrawCall& call, ShaderProgram& program) {
    const StandardStates& presets = *GetStandardStates();
    call.Pipeline().program = &program;
    call.Pipeline().blend = &presets.blend[2];
    call.Pass().SetRenderTarget(nullptr);
}

// What applying that draw costs without the cache: every call it needs.
void RawDrawSequence(GLuint vertexArray, GLuint program) {
    gl.BindVertexArray(vertexArray);
    gl.Disable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Enable(GL_DEPTH_TEST);
    gl.Disable(GL_DEPTH_CLAMP);
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LESS);
    gl.Disable(GL_STENCIL_TEST);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_FRONT);
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    gl.LineWidth(1.0f);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.Enable(GL_MULTISAMPLE);
    gl.Disable(GL_RASTERIZER_DISCARD);
    gl.UseProgram(program);
    gl.Viewport(0, 0, WindowSize, WindowSize);
    gl.DepthRangef(0.0f, 1.0f);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void BM_SubmitRepeatedDraw(benchmark::State& state) {
    Device& device = TheDevice();
    DrawCall call;
    FillCall(call, *device.program);
    device.Context().Submit(call);  // the first one sets what differs
    {
        test::GlCallCounter counter;
        device.Context().Submit(call);
        state.counters["gl_calls_per_submit"] = static_cast<double>(counter.Total());
    }
    for (auto _ : state) device.Context().Submit(call);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubmitRepeatedDraw);

void BM_RawDrawSequenceThroughSeam(benchmark::State& state) {
    Device& device = TheDevice();
    const GLuint vertexArray = device.Context().Gl().OwnVertexArray();
    const GLuint program = device.program->GlName();
    {
        test::GlCallCounter counter;
        RawDrawSequence(vertexArray, program);
        state.counters["gl_calls_per_submit"] = static_cast<double>(counter.Total());
    }
    for (auto _ : state) RawDrawSequence(vertexArray, program);
    // The cache's view of the state is stale now: start it over.
    device.Context().Gl().ResetState(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawDrawSequenceThroughSeam);

void BM_SetUniform4fUnchanged(benchmark::State& state) {
    Device& device = TheDevice();
    ShaderProgram& program = *device.program;
    const std::int32_t location = program.GetUniformLocation("uColour");
    program.SetUniform4f(location, 0.25f, 0.5f, 0.75f, 1.0f);
    {
        test::GlCallCounter counter;
        program.SetUniform4f(location, 0.25f, 0.5f, 0.75f, 1.0f);
        state.counters["gl_calls"] = static_cast<double>(counter.Total());
    }
    for (auto _ : state) program.SetUniform4f(location, 0.25f, 0.5f, 0.75f, 1.0f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetUniform4fUnchanged);

void BM_GlUniform4f(benchmark::State& state) {
    Device& device = TheDevice();
    ShaderProgram& program = *device.program;
    const std::int32_t location = program.GetUniformLocation("uColour");
    device.Context().SetProgram(&program);
    for (auto _ : state) gl.Uniform4f(location, 0.25f, 0.5f, 0.75f, 1.0f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlUniform4f);

void BM_GetUniformLocationHit(benchmark::State& state) {
    Device& device = TheDevice();
    ShaderProgram& program = *device.program;
    const UniformName name("uColour");
    (void)program.GetUniformLocation(name);
    for (auto _ : state) benchmark::DoNotOptimize(program.GetUniformLocation(name));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetUniformLocationHit);

void BM_GlGetUniformLocation(benchmark::State& state) {
    Device& device = TheDevice();
    const GLuint program = device.program->GlName();
    for (auto _ : state) benchmark::DoNotOptimize(gl.GetUniformLocation(program, "uColour"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlGetUniformLocation);

}  // namespace
}  // namespace mrth::render

BENCHMARK_MAIN();
