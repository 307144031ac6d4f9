// Dropping a request whose transfer waits on a server that never answers
// (a web image evicted mid-download) beside dropping one that has finished:
// the wait is woken at once instead of running out libcurl's next progress
// call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/TPSingleton.h"
#include "httpserver/HttpTestServer.h"
#include "web/HttpRequest.h"

namespace {

using mrth::tarnwick::HttpRequest;
using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;
using namespace std::chrono_literals;

std::unique_ptr<HttpTestServer> StartServer() {
    std::string error;
    auto server = HttpTestServer::Start({}, error);
    if (server) {
        server->SetRoute("/silent", HttpRoute::Silence());
        server->SetRoute("/done", HttpRoute::Text("ok"));
    }
    return server;
}

void WaitFinished(const HttpRequest& request) {
    while (!request.Finished()) std::this_thread::sleep_for(1ms);
}

// The request is destroyed while the server holds its connection open.
void BM_DropRunningDownload(benchmark::State& state) {
    const auto server = StartServer();
    if (!server) {
        state.SkipWithError("no test server");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = server->Requests().size();
        auto request = std::make_unique<HttpRequest>();
        request->m_timeoutSeconds = 600;
        request->Get(server->Url("/silent"));
        (void)server->WaitForRequests(before + 1, 10s);
        state.ResumeTiming();
        request.reset();
    }
}
BENCHMARK(BM_DropRunningDownload)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Reference: the same request destroyed after its answer arrived.
void BM_DropFinishedDownload(benchmark::State& state) {
    const auto server = StartServer();
    if (!server) {
        state.SkipWithError("no test server");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto request = std::make_unique<HttpRequest>();
        request->Get(server->Url("/done"));
        WaitFinished(*request);
        state.ResumeTiming();
        request.reset();
    }
}
BENCHMARK(BM_DropFinishedDownload)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mrth::TPSingleton::Destroy();
    return 0;
}
