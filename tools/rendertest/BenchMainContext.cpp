/*
 * Opens a hidden square window, creates the render device, prepares its global caches and only
 * then makes the main context on the window's handle. Either failure prints to stderr and exits
 * with status 1, so a caller never gets null back.
 */
#include "rendertest/BenchMainContext.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hal/render/ContextParams.h"
#include "hal/render/RenderDevice.h"
#include "rendertest/GlDriverPin.h"

namespace mrth::test {

std::unique_ptr<os::OsGlWindow> CreateBenchMainContext(int size, bool threaded) {
    std::string error;
    std::unique_ptr<os::OsGlWindow> window = os::OsGlWindow::CreateHidden(size, size, {}, error);
    if (window == nullptr) {
        std::fprintf(stderr, "no window (%s): run under xvfb-run\n", error.c_str());
        std::exit(1);
    }
    render::RenderDevice& device = render::RenderDevice::Create();
    device.InitGlobalCaches({});
    render::ContextParams params;
    params.width = size;
    params.height = size;
    params.window = window->Handle();
    params.threaded = threaded;
    if (!device.CreateMainContext(params)) {
        std::fprintf(stderr, "no main context\n");
        std::exit(1);
    }
    // Runs only once a main context exists, which the pinning needs.
    KeepGlDriverLoaded();
    return window;
}

}  // namespace mrth::test
