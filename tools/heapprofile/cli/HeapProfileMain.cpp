// heapprofile: the client's loading run with every heap request counted, to
// size the thread heaps' pools from what the client allocates. It starts as
// vethraclient does (the same arguments), runs until the last loading stage
// (or HEAPPROFILE_SECONDS, default 300), closes, and prints the census:
// requests and the peak alive per kind of thread and size class.
//
// By default the threads set up no pools, so the census sees every request
// they make; with HEAPPROFILE_POOLS=1 they keep their pools, and the census
// shows what still reaches the heap. Run it in place of the client against
// the local world, on a display: scripts/run-client under xvfb-run with
// MRTH_CLIENT naming this program and MRTH_LOCALWORLD the local world.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/MainFunction.h"
#include "heap/AllocatorStack.h"
#include "heap/ThreadHeap.h"
#include "heapprofile/RequestCensus.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "tarnwick/morvith3/world/Client.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"

namespace {

constexpr std::int32_t LastLoadingStage = 160;

std::atomic<mrth::VethraClient*> s_app{nullptr};
std::atomic<bool> s_quitAsked{false};
std::atomic<std::int32_t> s_lastStage{0};
std::chrono::steady_clock::time_point s_deadline;

// Closes the program once loading is done or the time is up.
class LoadingClient final : public mrth::tarnwick::Client {
public:
    void tick() override {
        Client::tick();
        s_lastStage = loadingStage();
        const bool done =
            loadingStage() >= LastLoadingStage || std::chrono::steady_clock::now() > s_deadline;
        mrth::VethraClient* const app = s_app.load();
        if (done && app != nullptr && !s_quitAsked.exchange(true)) {
            app->RunOnMainThread([](mrth::Application& running) {
                static_cast<mrth::GraphicsApp&>(running).RequestQuit();
            });
        }
    }
};

mrth::Application* CreateApplication() {
    auto* const app = new mrth::VethraClient(std::make_unique<mrth::RenderDeviceAdapter>(),
                                             std::make_unique<LoadingClient>());
    s_app = app;
    return app;
}

void DestroyApplication(mrth::Application* application) {
    s_app = nullptr;
    delete application;
}

}  // namespace

int main(int argc, char** argv) {
    mrth::SetMainFunctionAddress(reinterpret_cast<const void*>(&main));
    const char* const poolsSetting = std::getenv("HEAPPROFILE_POOLS");
    const bool pools = poolsSetting != nullptr && std::strcmp(poolsSetting, "1") == 0;
    const char* const secondsSetting = std::getenv("HEAPPROFILE_SECONDS");
    const long seconds = secondsSetting != nullptr ? std::strtol(secondsSetting, nullptr, 10) : 300;
    s_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);

    mrth::SetThreadPoolsEnabled(pools);
    static mrth::test::RequestCensus census;
    int code = 0;
    {
        mrth::ScopedAllocator counting(census);
        code = mrth::RunDeployedProgram(argc, argv, &CreateApplication, &DestroyApplication);
    }
    std::printf("loading stage reached: %d (pools %s)\n", s_lastStage.load(), pools ? "on" : "off");
    census.Print(stdout);
    return code;
}
