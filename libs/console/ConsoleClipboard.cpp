/*
 * Backs the console's copy and paste with the platform's clipboard calls: copied text is passed on
 * as code page 1252 bytes, while pasted text arrives as UTF-8 and is converted here.
 */
#include "console/ConsoleClipboard.h"

#include "core/Cp1252.h"
#include "platform/ShellServices.h"

namespace mrth {
namespace {

class SystemConsoleClipboard final : public ConsoleClipboard {
public:
    bool SetText(std::string_view cp1252) override {
        return SetClipboardText(cp1252.data(), cp1252.size());
    }
    std::string Text() override {
        std::string cp1252;
        (void)Utf8ToCp1252(GetClipboardUtf8Text(), cp1252);
        return cp1252;
    }
};

}  // namespace

ConsoleClipboard& ConsoleClipboard::System() {
    static SystemConsoleClipboard clipboard;
    return clipboard;
}

}  // namespace mrth
