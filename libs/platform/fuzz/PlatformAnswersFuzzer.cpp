// What the desktop answers the platform layer, as hostile bytes. The first
// byte selects:
//   0: a notification's action key, as the service sends it back;
//   1: the folder dialog's output, exiting 0 and then 1;
//   2: the desktop shortcut file read back against the program's id: a
//      corrected file, read back again, must already carry the id.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DesktopShortcut.h"
#include "platform/FolderPicker.h"
#include "platform/ToastRequest.h"

namespace {

using namespace mrth;

constexpr std::string_view ProgramId = "com.morvith.vethraclient";

void ReadActionKey(std::string_view key) {
    std::int32_t index = -1;
    if (ToastRequest::ParseActionIndex(key, index) && index < 0) __builtin_trap();
}

void ReadFolderAnswer(std::string_view output) {
    const std::string folder = FolderPicker::FolderOfAnswer(std::string(output), 0, false);
    if (folder.find('\0') != std::string::npos) __builtin_trap();
    if (!FolderPicker::FolderOfAnswer(std::string(output), 1, false).empty()) __builtin_trap();
    if (!FolderPicker::FolderOfAnswer(std::string(output), 0, true).empty()) __builtin_trap();
}

void ReviseShortcut(std::string_view contents) {
    const std::optional<DesktopShortcut::Revision> revised =
        DesktopShortcut::Revise(contents, ProgramId);
    if (!revised) return;
    if (revised->result == ShortcutResult::Exists) {
        if (revised->contents != contents) __builtin_trap();
        return;
    }
    const std::optional<DesktopShortcut::Revision> again =
        DesktopShortcut::Revise(revised->contents, ProgramId);
    if (!again || again->result != ShortcutResult::Exists) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            ReadActionKey(rest);
            break;
        case 1:
            ReadFolderAnswer(rest);
            break;
        default:
            ReviseShortcut(rest);
            break;
    }
    return 0;
}
