#pragma once
// Which command names the client console knows, with which handlers, and
// the usage and help texts "?" shows. Made anew on every rebuild of the
// commands: it registers the console's commands, and the staff commands
// when the last login reported a staff level above 1. A help entry without
// a handler describes a command the game server runs (typed, it reaches the
// console's fallback and goes to the server).
//
// Handlers are written in five forms and stored in the command map's one
// form, which takes the argument list; arguments a form does not take are
// dropped. Logic thread only.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/NamedFunctionMap.h"

namespace mrth {

namespace tarnwick {
class Client;
}
class VethraClientConsole;

struct ConsoleHelpEntry {
    std::string name;
    std::string usage;  // may be empty
    std::string help;   // may be empty
};

class ConsoleCommandRegistry {
public:
    using Arguments = NamedFunctionMap::Arguments;
    using Handler = NamedFunctionMap::Function;

    // A staff level above this one gets the staff commands.
    static constexpr std::int32_t StaffLevelAbove = 1;

    // Registers the commands into the console's map; the console outlives
    // the registry.
    explicit ConsoleCommandRegistry(VethraClientConsole& console);

    // In the map and in the help list. A second registration of a name
    // replaces its handler; its first help texts stay.
    template <typename Form>
    void RegisterCommand(std::string_view name, std::string_view usage, std::string_view help,
                         Form&& form) {
        store(name, adapt(std::forward<Form>(form)));
        AddHelpEntry(name, usage, help);
    }
    // In the map only: "?" does not list it.
    template <typename Form>
    void RegisterHiddenCommand(std::string_view name, Form&& form) {
        store(name, adapt(std::forward<Form>(form)));
    }
    // In the help list only; nothing changes when the name has an entry.
    void AddHelpEntry(std::string_view name, std::string_view usage, std::string_view help);
    const ConsoleHelpEntry* FindHelp(std::string_view name) const;
    // In name order (byte by byte).
    void ForEachHelp(const std::function<void(const ConsoleHelpEntry&)>& function) const;

    VethraClientConsole& Console() const { return m_console; }
    tarnwick::Client& Client() const { return m_client; }

private:
    void store(std::string_view name, Handler handler);

    // The five forms.
    Handler adapt(void (tarnwick::Client::*member)()) const;
    Handler adapt(void (*function)(VethraClientConsole&, const Arguments&)) const;
    Handler adapt(void (*function)(VethraClientConsole&)) const;
    Handler adapt(void (*function)()) const;
    template <typename Closure>
        requires std::invocable<Closure&, const Arguments&> ||
                 (std::invocable<Closure&> && !std::is_pointer_v<std::decay_t<Closure>>)
    Handler adapt(Closure&& closure) const {
        if constexpr (std::invocable<Closure&, const Arguments&>) {
            return Handler(std::forward<Closure>(closure));
        } else {
            return [closure = std::forward<Closure>(closure)](const Arguments&) mutable {
                closure();
            };
        }
    }

    VethraClientConsole& m_console;
    tarnwick::Client& m_client;
    std::vector<ConsoleHelpEntry> m_help;
};

}  // namespace mrth
