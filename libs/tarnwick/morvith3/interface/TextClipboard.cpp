/*
 * Forwards clipboard text to the platform's UTF-8 helpers in both directions, ignoring the write's
 * result.
 */
#include "tarnwick/morvith3/interface/TextClipboard.h"

#include "platform/ShellServices.h"

namespace mrth::tarnwick {

void SystemClipboard::setText(const std::string& utf8) {
    (void)SetClipboardUtf8Text(utf8);
}

std::string SystemClipboard::text() {
    return GetClipboardUtf8Text();
}

}  // namespace mrth::tarnwick
