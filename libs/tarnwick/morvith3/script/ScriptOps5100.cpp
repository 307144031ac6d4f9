/*
 * Reads and changes the window preferences, takes screenshots and installs the opcode groups from
 * 51 to 62. Window mode, size and topmost state go through ClientPreferences, which may be null:
 * the ops that need it still pop their arguments, then do nothing or answer 0 or an empty text. Op
 * 5350 runs through takeScreenshot, which checks the name and folder, and then queueCapture, which
 * times the shot.
 */
#include "tarnwick/morvith3/script/ScriptOps5100.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptOps5400.h"
#include "tarnwick/morvith3/script/ScriptOps5600.h"
#include "tarnwick/morvith3/script/ScriptOps5700.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {
namespace {

constexpr float MinAspectRatioLimit = ScriptWindowServices::DefaultAspectRatioLimit;

// The folder without trailing separators, lexically normal, for comparing.
std::filesystem::path comparableFolder(const std::string& folder) {
    // Normalising keeps a trailing separator, so "/shots/x/../" becomes "/shots/" and the loop
    // cuts it to "/shots". A bare root has no relative part and ends the loop, which would
    // otherwise not stop, as its parent is itself. Links on disk are not resolved.
    std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
    return path;
}

// Queues path now (mode 1) or hides the interface, captures after 150 ms
// and shows it again after 300 ms.
void queueCapture(ScriptWindowServices& window, std::int32_t mode, const std::string& path) {
    if (mode == 1) {
        window.queueScreenshot(path);
        return;
    }
    window.setUiShown(false);
    // The timers fire after this call has returned, so the closures hold a pointer to the
    // services, which must outlive both delays, and a copy of path.
    ScriptWindowServices* const services = &window;
    window.timers().Add(
        [services, path] {
            services->queueScreenshot(path);
            return false;
        },
        ScriptOps5100::CaptureDelayMs);
    // Both delays count from now, so the interface returns 150 ms after the capture; a
    // RestoreDelayMs at or below CaptureDelayMs could put it in the picture.
    window.timers().Add(
        [services] {
            services->setUiShown(true);
            return false;
        },
        ScriptOps5100::RestoreDelayMs);
}

void takeScreenshot(ScriptVM& vm, std::int32_t mode, const std::string& folder,
                    const std::string& name) {
    ClientPreferences* const preferences = vm.host().gameServices().clientPreferences();
    ScriptWindowServices& window = vm.host().windowServices();
    // An empty name passes and leaves the file named by the time stamp alone.
    if (preferences == nullptr || !ScriptOps5100::isPlainFileName(name)) return;
    std::string target = folder;
    if (target.empty()) {
        const std::string user = window.userPicturesFolder();
        if (user.empty()) return;
        // The preference is read back, so target is what it now holds, not necessarily user; that
        // is why emptiness is tested again below.
        preferences->setScreenshotPath(user);
        target = preferences->screenshotPath().value();
    } else if (comparableFolder(target) !=
               comparableFolder(preferences->screenshotPath().value())) {
        // Only the screenshot folder is written, whatever a script names.
        return;
    }
    std::error_code error;
    if (target.empty() || !std::filesystem::is_directory(target, error)) return;
    const std::filesystem::path path =
        std::filesystem::path(target) / (name + window.timestampText() + ".png");
    queueCapture(window, mode, path.string());
}

}  // namespace

// Slashes, backslashes and colons are not in the list, so the name cannot add a folder or drive.
// "..", like every name with a leading dot, is refused, while "a.b" passes.
bool ScriptOps5100::isPlainFileName(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-' ||
                           (c == '.' && i > 0);
        if (!plain) return false;
    }
    return true;
}

ScriptOpResult ScriptOps5100::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptWindowServices& window = vm.host().windowServices();
    ClientPreferences* const preferences = vm.host().gameServices().clientPreferences();
    switch (opcode) {
        case 5306:
        case 5308:
            vm.pushInt(preferences != nullptr ? preferences->windowMode().value() : 0);
            break;
        case 5307:
        case 5309: {
            const std::int32_t mode = vm.popInt();
            if (preferences != nullptr && (mode == 1 || mode == 2))
                (void)preferences->windowMode().set(mode, Notify::Yes);
            break;
        }
        case 5310: {
            // The script sends thousandths: 1778 means 1.778.
            const float ratio = static_cast<float>(vm.popInt()) / 1000.0f;
            window.setAspectRatioLimit(ratio >= MinAspectRatioLimit ? ratio : MinAspectRatioLimit);
            window.updateWindowMode();
            break;
        }
        case 5311: {
            const std::int32_t height = vm.popInt();
            const std::int32_t width = vm.popInt();
            // The width goes in first with Notify::No, so whoever is told of the height already
            // finds the new width beside it.
            if (preferences != nullptr && width >= 1 && height >= 1) {
                (void)preferences->windowWidth().set(width, Notify::No);
                (void)preferences->windowHeight().set(height, Notify::Yes);
            }
            break;
        }
        case 5312: {
            const bool topmost = vm.popInt() != 0;
            if (preferences != nullptr)
                (void)preferences->windowTopmost().set(topmost, Notify::Yes);
            break;
        }
        case 5350: {
            const std::int32_t mode = vm.popInt();
            const std::string name = vm.popString();
            const std::string folder = vm.popString();
            takeScreenshot(vm, mode, folder, name);
            break;
        }
        case 5351:
            window.startFolderPicker();
            break;
        case 5352:
            vm.pushString(preferences != nullptr ? preferences->screenshotPath().value()
                                                 : std::string());
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

void ScriptOps5100::installWindowAndViewGroups(ScriptVM& vm) {
    // A group is the opcode divided by 100, so this covers 5100-5399. Groups 51 and 52 have no
    // cases in execute and answer UnknownOp.
    for (std::int32_t group = 51; group <= 53; ++group) vm.setOpGroup(group, &execute);
    vm.setOpGroup(54, &ScriptOps5400::execute);
    vm.setOpGroup(55, &ScriptOps5400::execute);
    vm.setOpGroup(56, &ScriptOps5600::execute);
    for (std::int32_t group = 57; group <= 62; ++group)
        vm.setOpGroup(group, &ScriptOps5700::execute);
}

}  // namespace mrth::tarnwick
