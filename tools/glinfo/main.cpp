// Prints the render device's record of the driver: a context is made on a
// hidden window (SDL over GLX) and probed as the client would probe it.
//
//   glinfo [--require-acceleration] [--legacy] [--extensions]
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/os/OsGlWindow.h"

namespace {

using mrth::render::DeviceCapabilities;
using mrth::render::RenderDevice;

// Needs a device whose main context has been made: the MainContext() pointer is used unchecked.
// Everything goes to stdout, so errors on stderr stay apart from the record.
void PrintRecord(const RenderDevice& device, bool extensions) {
    const DeviceCapabilities& caps = device.Caps();
    const auto& driver = device.Driver();
    const auto& gl = device.MainContext()->Gl();
    std::printf("renderer: %s\n", device.RendererString().c_str());
    std::printf("vendor: %s\n", device.VendorString().c_str());
    std::printf("version: %s\n", device.VersionString().c_str());
    std::printf("vendor class: %d\n", device.VendorCode());
    // The two version pairs come from different places, the context's own Gl() and the probed
    // capabilities, and can therefore differ.
    std::printf("context: %d.%d (requested), GL reports %d.%d\n", gl.Major(), gl.Minor(),
                caps.glMajor, caps.glMinor);
    // The minor number is padded to two digits, so major 4 with minor 60 prints as 4.60 and a
    // minor of 5 would print as 05.
    std::printf("shading language: %s (%d.%02d), dialect %u\n", caps.shadingLanguage.c_str(),
                caps.shadingLanguageMajor, caps.shadingLanguageMinor, caps.shaderDialect);
    std::printf("extensions: %zu (GL and platform), platform: %s\n", device.ExtensionCount(),
                driver.platformExtensions.c_str());

    std::printf("limits:\n");
    // Widening each limit to long long lets a single %lld print them all, whatever integer type
    // the field has. A new integer limit needs just a row here.
    const struct {
        const char* name;
        long long value;
    } limits[] = {
        {"maxColourAttachments", caps.maxColourAttachments},
        {"maxRenderbufferSize", caps.maxRenderbufferSize},
        {"maxTextureSize", caps.maxTextureSize},
        {"maxCubeMapSize", caps.maxCubeMapSize},
        {"maxFragmentTextureUnits", caps.maxFragmentTextureUnits},
        {"maxComputeTextureUnits", caps.maxComputeTextureUnits},
        {"maxImageUnits", caps.maxImageUnits},
        {"maxCombinedTextureUnits", caps.maxCombinedTextureUnits},
        {"maxVaryingVectors", caps.maxVaryingVectors},
        {"maxTexelOffset", caps.maxTexelOffset},
        {"maxColourTextureSamples", caps.maxColourTextureSamples},
        {"maxDepthTextureSamples", caps.maxDepthTextureSamples},
        {"maxSamples", caps.maxSamples},
        {"maxVertexAttributes", caps.maxVertexAttributes},
        {"vertexUniformVectors", caps.vertexUniformVectors},
        {"fragmentUniformVectors", caps.fragmentUniformVectors},
        {"vertexOutputVectors", caps.vertexOutputVectors},
        {"fragmentInputVectors", caps.fragmentInputVectors},
        {"uniformBuffers", caps.uniformBuffers},
        {"maxUniformBufferBindings", caps.maxUniformBufferBindings},
        {"maxUniformBlockSize", caps.maxUniformBlockSize},
        {"maxViewportWidth", caps.maxViewportWidth},
        {"maxViewportHeight", caps.maxViewportHeight},
    };
    for (const auto& limit : limits) std::printf("  %s = %lld\n", limit.name, limit.value);
    // Kept out of the table above because it may hold a fraction, which a long long would cut off.
    std::printf("  maxAnisotropy = %g\n", static_cast<double>(caps.maxAnisotropy));

    std::printf("flags:\n");
    // The flag list lives with the capabilities, so a flag added to ForEachCapabilityFlag shows up
    // here without a change. The override below is printed by hand beside it.
    mrth::render::ForEachCapabilityFlag(caps, [](const char* name, bool value) {
        std::printf("  %s = %d\n", name, value ? 1 : 0);
    });
    std::printf("  compilerThreadsOverride = %d\n", caps.compilerThreadsOverride ? 1 : 0);

    // The rows the probe decides by building a 1x1 render target.
    std::printf("render-target rows (%s):\n",
                device.RenderTargetsTested() ? "tested" : "not tested");
    const struct {
        const char* format;
        bool renderable;
    } rows[] = {
        {"1 RGBA32F", caps.rgba32fRenderable},
        {"3 RGBA16F", caps.rgba16fRenderable},
        {"6 R11F_G11F_B10F", caps.r11g11b10fRenderable},
        {"24 R8", caps.r8Renderable},
        {"15 DEPTH_COMPONENT24", caps.depth24Renderable},
        {"14 DEPTH24_STENCIL8", caps.packedDepthStencil},
        {"12 DEPTH_COMPONENT32", caps.depth32Renderable},
    };
    for (const auto& row : rows) std::printf("  %s = %d\n", row.format, row.renderable ? 1 : 0);

    const auto& memory = device.Memory();
    std::printf("memory: system %u MB (budget %u, tier %u), GPU %u MB (budget %u, tier %u)%s\n",
                memory.systemMemory, memory.systemBudget, memory.systemTier, memory.gpuMemory,
                memory.gpuBudget, memory.gpuTier, memory.lowEnd ? ", low end" : "");
    // The list can be long, so it comes last and only on request; the count above is printed
    // either way.
    if (extensions) {
        for (const std::string& name : driver.extensions) std::printf("  %s\n", name.c_str());
    }
}

}  // namespace

// Returns 0 once the record is printed, 1 when the window or the context can't be made, and 2 for
// an unknown argument.
int main(int argc, char** argv) {
    mrth::render::ContextParams params;
    bool extensions = false;
    // The options must be read before the window is made, since params supplies its pixel format
    // as well as the context's settings.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--require-acceleration") == 0) {
            params.requireHardwareAcceleration = true;
        } else if (std::strcmp(argv[i], "--legacy") == 0) {
            params.legacyOnly = true;
        } else if (std::strcmp(argv[i], "--extensions") == 0) {
            extensions = true;
        } else {
            std::fprintf(stderr, "usage: %s [--require-acceleration] [--legacy] [--extensions]\n",
                         argv[0]);
            return 2;
        }
    }

    std::string error;
    const auto window = mrth::os::OsGlWindow::CreateHidden(64, 64, params.PixelFormat(), error);
    if (window == nullptr) {
        std::fprintf(stderr, "glinfo: no OpenGL window: %s\n", error.c_str());
        return 1;
    }
    RenderDevice& device = RenderDevice::Create();
    // The client hands in its system description; here the host's memory
    // stands in for it.
    mrth::render::HostDescription host;
    // Pages times bytes per page, brought down to megabytes: 4194304 pages of 4096 bytes are
    // 17179869184 bytes, or 16384 MB. Both factors are widened before the multiplication, because
    // a 32-bit long would overflow on the product.
    host.systemMemoryMegabytes = static_cast<std::uint32_t>(
        static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) *
        static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) / (1024 * 1024));
    device.SetHostDescription(host);
    // The context's size repeats the 64 x 64 the window was created with; change them together.
    params.width = 64;
    params.height = 64;
    params.window = window->Handle();
    // The device exists from Create() on, so this exit has to destroy it too, though there is no
    // context to shut down.
    if (!device.CreateMainContext(params)) {
        std::fprintf(stderr, "glinfo: no context\n");
        RenderDevice::Destroy();
        return 1;
    }
    // Printing comes before Shutdown() because PrintRecord reads the live context. The device goes
    // next, while the window its context was made on is still in scope.
    PrintRecord(device, extensions);
    device.MainContext()->Shutdown();
    RenderDevice::Destroy();
    return 0;
}
