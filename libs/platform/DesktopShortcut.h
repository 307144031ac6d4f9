#pragma once
// The desktop's shortcut for the program: "<name>.desktop" among the user's
// application entries, tying notifications and windows of the application
// id (its StartupWMClass) to the program.

#include <cstdint>
#include <optional>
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

    // The file Ensure writes for the program at path program.
    static std::string Contents(std::string_view name, std::string_view id,
                                std::string_view program);
    // An existing shortcut file read back against the id: Exists (contents
    // unchanged) when its entry group carries the id, Corrected with the
    // rewritten contents otherwise; nullopt when it is no shortcut (no
    // entry group).
    struct Revision {
        ShortcutResult result = ShortcutResult::Exists;
        std::string contents;
    };
    [[nodiscard]] static std::optional<Revision> Revise(std::string_view contents,
                                                        std::string_view id);
};

}  // namespace mrth
