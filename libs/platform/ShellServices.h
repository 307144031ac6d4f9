#pragma once
// Two small services of the desktop shell: opening a web link in the
// user's browser and putting text on the clipboard.

#include <cstddef>
#include <string>

#include "platform/os/OsLauncher.h"

namespace mrth {

// Opens url only when it begins with "http://" or "https://" (exact bytes),
// with "xdg-open" through launcher: no shell, the url one argument. False
// without a launch for any other text, or when the launcher failed.
bool OpenUrlInBrowser(const std::string& url, os::Launcher& launcher = os::SpawnLauncher());

// Puts code page 1252 text on the clipboard. On the main thread the result
// says whether the host took it; elsewhere the call is handed to the main
// thread of the current application and true means queued (false: no
// application to run it).
bool SetClipboardText(const char* bytes, std::size_t length);
// The same for UTF-8 text, passed on as it stands.
bool SetClipboardUtf8Text(std::string utf8);
// The clipboard's text as UTF-8, empty when there is none. Off the main
// thread the read runs there while this thread waits (waits on the main
// thread pump it); empty without an application to run it.
std::string GetClipboardUtf8Text();

}  // namespace mrth
