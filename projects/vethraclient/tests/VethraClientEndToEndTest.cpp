// The program as it starts for a player, in process under Xvfb, against the
// local peers: the test HTTP server serves the web configuration document
// and takes error reports, the test cache-download server serves a loading
// cache, and the settings aim the game ports at it. Each row starts the
// real application with "--configURI", watches the game client's states
// from the logic thread, and closes the window as the desktop would.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cachebuilder/LoadingCache.h"
#include "dornserver/DornTestServer.h"
#include "httpserver/HttpTestServer.h"
#include "httpserver/TestCertificateAuthority.h"
#include "platform/AppWindow.h"
#include "platform/CrashLogListener.h"
#include "platform/FileLocations.h"
#include "platform/ProgramEntry.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/TitleScreenInput.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "testsupport/TempDir.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "web/ErrorReporter.h"
#include "web/HttpTestSettings.h"
#include "web/WebServiceSettings.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

// Tab: a key the title screen watches and no title state acts on here.
constexpr SDL_Scancode KeyScancode = SDL_SCANCODE_TAB;
constexpr const char* TrustedHost = "config.mrth.test";
constexpr auto EndToEndPatience = 60s;

// What the logic thread saw at its last tick; the watcher reads it.
struct Observed {
    std::atomic<std::int32_t> state{-1};
    std::atomic<std::int32_t> stage{-1};
    std::atomic<std::uint64_t> ticks{0};
    std::atomic<bool> keyReached{false};
};

class ObservedClient final : public tarnwick::Client {
public:
    ObservedClient(ErrorReporter& reporter, Observed& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        m_observed.state = gameState();
        m_observed.stage = loadingStage();
        // The title's listener takes the keys while the title is shown.
        if (loginScreen().input().keyHeld(tarnwick::TitleScreenInput::Tab)) {
            m_observed.keyReached = true;
        }
        m_observed.ticks.fetch_add(1);
    }

private:
    Observed& m_observed;
};

std::atomic<VethraClient*> s_endToEndApp{nullptr};

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + EndToEndPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

void PostToWindow(SDL_Event event) {
    VethraClient* const app = s_endToEndApp.load();
    if (app == nullptr) return;
    app->RunOnMainThread([event](Application& running) {
        AppWindow* const window = running.GetWindow();
        if (window == nullptr) return;
        SDL_Event copy = event;
        if (copy.type == SDL_WINDOWEVENT) copy.window.windowID = window->NativeId();
        if (copy.type == SDL_KEYDOWN || copy.type == SDL_KEYUP)
            copy.key.windowID = window->NativeId();
        test::Push(copy);
    });
}

// Runs the program with the configuration address; watch runs beside it
// and returns once it has closed the window (or given up). The exit code.
int RunClient(const std::string& configAddress, ErrorReporter& reporter, Observed& observed,
              const std::function<void()>& watch) {
    // A program that does not end on the close fails on the test's timeout.
    std::thread watcher([&] {
        watch();
        PostToWindow(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const std::string address = configAddress;
    const char* const argv[] = {"vethraclient", "1", "local", "--configURI", address.c_str()};
    static ErrorReporter* s_reporter = nullptr;
    static Observed* s_observed = nullptr;
    s_reporter = &reporter;
    s_observed = &observed;
    const int code = RunProgram(
        5, argv,
        []() -> Application* {
            auto* const app =
                new VethraClient(std::make_unique<RenderDeviceAdapter>(),
                                 std::make_unique<ObservedClient>(*s_reporter, *s_observed));
            s_endToEndApp = app;
            return app;
        },
        [](Application* made) {
            s_endToEndApp = nullptr;
            delete made;
        });
    watcher.join();
    return code;
}

class VethraClientEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        http = test::HttpTestServer::Start({}, error);
        ASSERT_NE(http, nullptr) << error;
        dorn = test::DornTestServer::Start({}, error);
        ASSERT_NE(dorn, nullptr) << error;
        dorn->AddSampleCache(test::BuildLoadingCache({}));
        // The trusted host is a maker host, asked over https only.
        const auto authority = test::TestCertificateAuthority::Create("end-to-end CA", error);
        ASSERT_NE(authority, nullptr) << error;
        caFile = tls / "ca.pem";
        ASSERT_TRUE(authority->WriteCertificate(caFile, error)) << error;
        test::HttpTestServer::Options options;
        options.tls.emplace();
        ASSERT_TRUE(authority->Issue({TrustedHost}, *options.tls, error)) << error;
        https = test::HttpTestServer::Start(options, error);
        ASSERT_NE(https, nullptr) << error;
    }

    // World 1 of the local environment: both game ports lead to port.
    static tarnwick::WebServiceSettings PortsAt(std::uint16_t port) {
        tarnwick::WebServiceSettings settings;
        settings.makerDomains = {"mrth.test", "mrth-games.test"};
        settings.gamePortBases = {port - 1, port - 1};
        return settings;
    }
    std::size_t ReportRequests() const {
        std::size_t reports = 0;
        for (const auto* server : {http.get(), https.get()}) {
            for (const auto& request : server->Requests()) {
                if (request.path.find("clienterror.ws") != std::string::npos) ++reports;
            }
        }
        return reports;
    }
    FilePath PendingReport() const {
        return FilePath::Combine(GetProductDataFolder(), CrashLogListener::PendingReportFileName);
    }

    std::unique_ptr<test::HttpTestServer> http;
    std::unique_ptr<test::HttpTestServer> https;  // the trusted host
    test::TempDir tls;
    std::string caFile;
    std::unique_ptr<test::DornTestServer> dorn;
};

TEST_F(VethraClientEndToEnd, StartsLoadsAndCloses) {
    // One set of user folders for every row: the launcher folders are
    // fixed once per process.
    test::ApplicationEnvironment environment;
    tarnwick::HttpTestSettings loopback;
    loopback.loopbackHosts = {{TrustedHost, https->Port()}};
    loopback.extraCaFile = caFile;
    const tarnwick::ScopedHttpTestSettings resolved(loopback);
    const std::string document = "codebase=http://127.0.0.1/\n";

    {
        SCOPED_TRACE("no codebase: the error state, no cache connection");
        tarnwick::SetWebServiceSettings(PortsAt(dorn->Port()));
        http->SetRoute("/client_config.ws", test::HttpRoute::Text("param=3=true\n"));
        ErrorReporter reporter;
        Observed observed;
        const int code = RunClient(http->Url("/client_config.ws"), reporter, observed, [&] {
            EXPECT_TRUE(
                WaitFor([&] { return observed.state == tarnwick::Client::GameStateError; }));
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(observed.state, tarnwick::Client::GameStateError);
        EXPECT_EQ(dorn->ConnectionCount(), 0u);
    }
    {
        SCOPED_TRACE("cache server down: loading waits at stage 40 and the window still closes");
        std::uint16_t closedPort = 0;
        {
            std::string error;
            auto gone = test::DornTestServer::Start({}, error);
            ASSERT_NE(gone, nullptr) << error;
            closedPort = gone->Port();
        }
        tarnwick::SetWebServiceSettings(PortsAt(closedPort));
        http->SetRoute("/client_config.ws", test::HttpRoute::Text(document));
        ErrorReporter reporter;
        Observed observed;
        const int code = RunClient(http->Url("/client_config.ws"), reporter, observed, [&] {
            EXPECT_TRUE(WaitFor([&] { return observed.stage == 40; }));
            // It stays there while ticks go on.
            const std::uint64_t ticks = observed.ticks;
            EXPECT_TRUE(WaitFor([&] { return observed.ticks >= ticks + 25; }));
            EXPECT_EQ(observed.stage, 40);
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(observed.state, tarnwick::Client::GameStateOpenArchives);
    }

    tarnwick::SetWebServiceSettings(PortsAt(dorn->Port()));
    http->SetRoute("/client_config.ws", test::HttpRoute::Text(document));
    https->SetRoute("/client_config.ws", test::HttpRoute::Text(document));
    {
        SCOPED_TRACE("a local configuration host: the title screen, input, a crash report kept");
        std::ofstream(PendingReport().CStr()) << "crashed at start";
        ErrorReporter reporter;
        Observed observed;
        const std::uint64_t swapsBefore = tarnwick::FramePresenter::getInstance().swapCount();
        const int code = RunClient(http->Url("/client_config.ws"), reporter, observed, [&] {
            EXPECT_TRUE(WaitFor([&] {
                return observed.state == tarnwick::Client::GameStateTitleScreen &&
                       observed.stage == 160;
            }));
            EXPECT_TRUE(WaitFor([&] {
                return tarnwick::FramePresenter::getInstance().swapCount() >= swapsBefore + 20;
            }));
            PostToWindow(test::KeyEvent(SDL_KEYDOWN, 0, KeyScancode));
            EXPECT_TRUE(WaitFor([&] { return observed.keyReached.load(); }));
            PostToWindow(test::KeyEvent(SDL_KEYUP, 0, KeyScancode));
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(observed.keyReached);
        EXPECT_TRUE(PendingReport().Exists());
        EXPECT_EQ(ReportRequests(), 0u);
        EXPECT_GT(dorn->ConnectionCount(), 0u);
    }
    {
        SCOPED_TRACE("a trusted configuration host: the crash report goes out once");
        ErrorReporter reporter;
        Observed observed;
        const int code =
            RunClient(https->UrlFor(TrustedHost, "/client_config.ws"), reporter, observed, [&] {
                EXPECT_TRUE(WaitFor(
                    [&] { return observed.state == tarnwick::Client::GameStateTitleScreen; }));
                EXPECT_TRUE(WaitFor([&] { return ReportRequests() == 1; }));
            });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReportRequests(), 1u);
        EXPECT_FALSE(PendingReport().Exists());
    }
    tarnwick::SetWebServiceSettings({});
}

}  // namespace
}  // namespace mrth
