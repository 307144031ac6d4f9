#pragma once
// Helpers of the web request tests: a started local server and waiting for
// a request to end.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/TPSingleton.h"
#include "httpserver/HttpTestServer.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick::webtest {

// Ends the worker pool after the last test, before the process's exit
// handlers: TLS library state of a worker thread is freed when the thread
// ends, but no longer once that library's own exit handler has run.
class WorkerPoolTeardown : public ::testing::Environment {
public:
    void TearDown() override { TPSingleton::Destroy(); }
};
inline ::testing::Environment* const g_workerPoolTeardown =
    ::testing::AddGlobalTestEnvironment(new WorkerPoolTeardown);

inline std::unique_ptr<mrth::test::HttpTestServer> StartServer(
    mrth::test::HttpTestServer::Options options = {}) {
    std::string error;
    auto server = mrth::test::HttpTestServer::Start(std::move(options), error);
    EXPECT_NE(server, nullptr) << error;
    return server;
}

// Polls like an owner does; false when the request has not ended in time.
inline bool WaitFinished(const HttpRequest& request,
                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!request.Finished()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string BodyText(const HttpRequest& request) {
    return std::string(request.m_body.begin(), request.m_body.end());
}

}  // namespace mrth::tarnwick::webtest
