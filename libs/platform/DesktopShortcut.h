#pragma once
// The desktop's shortcut for the program: "<name>.desktop" among the user's
// application entries, tying notifications and windows of the application
// id (its StartupWMClass) to the program.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

enum class ShortcutResult : std::int32_t {
    Exists = 0,     // present with the right id
    Corrected = 1,  // present; its id was rewritten
    Created = 2,
    EmptyIdentity = -1,
    NoEntryPoints = -2,  // no notification service on the session bus
    // -3 (the component runtime could not start) has no counterpart here.
    CreateFailed = -4,
};

class DesktopShortcut {
public:
    // Checks, corrects or creates the shortcut. Never NoEntryPoints: the
    // caller checks the service first.
    [[nodiscard]] static ShortcutResult Ensure(std::string_view name, std::string_view id);

    // The shortcut's path; empty when the user has no data folder.
    static std::string PathFor(std::string_view name);
};

}  // namespace mrth
