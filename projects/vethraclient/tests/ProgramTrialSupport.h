#pragma once
// What the in-process trials of the whole program share: waiting on what
// the logic thread reports, pushing SDL events at the running window, and
// starting the deployed program on the local world's settings file.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/AppWindow.h"
#include "platform/WindowInputRouter.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/tests/SdlTestEvents.h"
#include "testsupport/WaitUntil.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"
#include "web/ErrorReporter.h"

namespace mrth::test {

// Pushes the event at the running program's window from its main thread,
// addressed to the window as SDL would address it; nothing while no
// program runs.
inline void PostWindowEvent(const std::atomic<VethraClient*>& running, SDL_Event event) {
    VethraClient* const app = running.load();
    if (app == nullptr) return;
    app->RunOnMainThread([event](Application& program) {
        AppWindow* const window = program.GetWindow();
        if (window == nullptr) return;
        SDL_Event copy = event;
        const Uint32 id = window->NativeId();
        if (copy.type == SDL_WINDOWEVENT) copy.window.windowID = id;
        if (copy.type == SDL_MOUSEMOTION) copy.motion.windowID = id;
        if (copy.type == SDL_MOUSEBUTTONDOWN || copy.type == SDL_MOUSEBUTTONUP)
            copy.button.windowID = id;
        if (copy.type == SDL_KEYDOWN || copy.type == SDL_KEYUP) copy.key.windowID = id;
        if (copy.type == SDL_TEXTINPUT) copy.text.windowID = id;
        Push(copy);
    });
}

// Trials push their pointer events and the display's own pointer stays where
// it is: a pointer grab on a press would report that pointer as a move of
// ours whenever another window lies under it, so trials take none.
inline void TakeNoPointerGrab(Application& app) {
    if (auto* const router = dynamic_cast<WindowInputRouter*>(app.GetInput()))
        router->SetCaptureSeam([](bool) {});
}

// One trial's client seam: the program's entry takes plain functions, so
// the client it makes reaches the test's reporter and observed state
// through these statics; app names the running program while it lives.
template <class TrialClient, class Observed>
struct TrialSeam {
    static inline std::atomic<VethraClient*> app{nullptr};
    static inline ErrorReporter* reporter = nullptr;
    static inline Observed* observed = nullptr;
    static std::unique_ptr<tarnwick::Client> MakeClient() {
        return std::make_unique<TrialClient>(*reporter, *observed);
    }
};

// What the logic thread last published, read on the test thread under the
// observed state's lock: look(read) returns read(observed).
template <class Observed>
auto LockedReader(Observed& observed) {
    return [&observed](auto read) {
        const std::lock_guard lock(observed.mutex);
        return read(observed);
    };
}

// One entry the program left below a folder, with its permission bits.
struct KeptEntry {
    std::string path;  // relative to the folder
    unsigned mode = 0;
    bool folder = false;
    bool regular = false;
};

// Every entry below folder (links not followed), in path order; printed as
// "0600 data/..." lines for the test's log.
inline std::vector<KeptEntry> ListKeptEntries(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<KeptEntry> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        KeptEntry entry;
        entry.path = fs::relative(it->path(), folder, error).string();
        entry.mode = static_cast<unsigned>(status.permissions()) & 07777u;
        entry.folder = fs::is_directory(status);
        entry.regular = fs::is_regular_file(status);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const KeptEntry& a, const KeptEntry& b) { return a.path < b.path; });
    for (const KeptEntry& entry : entries) {
        std::printf("%04o %s%s\n", entry.mode, entry.path.c_str(), entry.folder ? "/" : "");
    }
    return entries;
}

// Runs the deployed program with the settings file, as `vethraclient
// --settings FILE` would, until its window closes; its exit code.
inline int RunProgramWithSettings(const std::string& settings, CreateApplicationFn create,
                                  DestroyApplicationFn destroy) {
    std::vector<std::string> arguments{"vethraclient", SettingsOption, settings};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    return RunDeployedProgram(static_cast<int>(argv.size()), argv.data(), create, destroy);
}

// Runs the program with the settings file over the client MakeClient makes,
// taking no pointer grab, App naming the running program while it lives. The
// program's entry takes plain functions, so what the client needs comes
// through statics.
template <std::atomic<VethraClient*>& App, std::unique_ptr<tarnwick::Client> (*MakeClient)()>
int RunTrialProgram(const std::string& settings) {
    return RunProgramWithSettings(
        settings,
        []() -> Application* {
            auto* const app =
                new VethraClient(std::make_unique<RenderDeviceAdapter>(), MakeClient());
            TakeNoPointerGrab(*app);
            App = app;
            return app;
        },
        [](Application* made) {
            App = nullptr;
            delete made;
        });
}

}  // namespace mrth::test
