/*
 * Passes web links to a launcher and clipboard text to and from the host, handing clipboard calls
 * made off the main thread to the main thread of the current application.
 */
#include "platform/ShellServices.h"

#include <string_view>
#include <utility>
#include <vector>

#include "core/Cp1252.h"
#include "core/ThreadRecord.h"
#include "platform/Application.h"
#include "platform/os/OsVideo.h"

namespace mrth {

bool OpenUrlInBrowser(const std::string& url, os::Launcher& launcher) {
    const std::string_view text(url);
    if (!text.starts_with("http://") && !text.starts_with("https://")) return false;
    return launcher.Launch({"xdg-open", url});
}

bool SetClipboardText(const char* bytes, std::size_t length) {
    std::string utf8;
    if (bytes != nullptr) Cp1252ToUtf8(bytes, length, utf8);
    return SetClipboardUtf8Text(std::move(utf8));
}

bool SetClipboardUtf8Text(std::string utf8) {
    if (IsMainThread()) return os::SetClipboardUtf8(utf8);
    Application* application = Application::Current();
    if (application == nullptr) return false;
    // The closure takes over the text because this call returns without waiting for it to run, so
    // the host's answer is dropped.
    application->RunOnMainThread(
        [text = std::move(utf8)](Application&) { (void)os::SetClipboardUtf8(text); });
    return true;
}

std::string GetClipboardUtf8Text() {
    if (IsMainThread()) return os::GetClipboardUtf8();
    Application* application = Application::Current();
    if (application == nullptr) return {};
    std::string text;
    // Capturing the local by reference works only because this call waits until the read has run.
    application->RunOnMainThreadAndWait([&text](Application&) { text = os::GetClipboardUtf8(); });
    return text;
}

}  // namespace mrth
