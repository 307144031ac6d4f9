/*
 * Fills the console's command map and keeps a help list beside it. Construction does the
 * registering: a handler passes through one of the adapt overloads to get the map's signature, and
 * store then puts it in the console's map, while the texts go into a vector sorted by name.
 * Insertion and lookup share one binary search, so that order has to hold after each change.
 */
#include "console/client/ConsoleCommandRegistry.h"

#include <algorithm>

#include "console/client/ClientConsoleCommands.h"
#include "console/client/VethraClientConsole.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth {
namespace {

// The result may be the end or an entry with a greater name, so callers check both before they use
// it as a match.
auto HelpLowerBound(const std::vector<ConsoleHelpEntry>& help, std::string_view name) {
    return std::lower_bound(help.begin(), help.end(), name,
                            [](const ConsoleHelpEntry& entry, std::string_view key) {
                                return std::string_view(entry.name) < key;
                            });
}

}  // namespace

ConsoleCommandRegistry::ConsoleCommandRegistry(VethraClientConsole& console)
    : m_console(console), m_client(console.GetClient()) {
    RegisterConsoleCommands(*this);
    // The level is read once, here: 1 adds nothing, 2 adds the staff commands, and a later change
    // of level has no effect on this registry.
    if (m_client.account().rightsLevel > StaffLevelAbove) RegisterStaffCommands(*this);
}

void ConsoleCommandRegistry::store(std::string_view name, Handler handler) {
    m_console.Commands().FindOrInsert(name).function = std::move(handler);
}

void ConsoleCommandRegistry::AddHelpEntry(std::string_view name, std::string_view usage,
                                          std::string_view help) {
    const auto at = HelpLowerBound(m_help, name);
    if (at != m_help.end() && at->name == name) return;
    // Inserting at the lower bound keeps the vector sorted without another sort.
    m_help.insert(at, {std::string(name), std::string(usage), std::string(help)});
}

const ConsoleHelpEntry* ConsoleCommandRegistry::FindHelp(std::string_view name) const {
    const auto at = HelpLowerBound(m_help, name);
    // The pointer is into the vector, so a later AddHelpEntry can leave it dangling.
    return at != m_help.end() && at->name == name ? &*at : nullptr;
}

void ConsoleCommandRegistry::ForEachHelp(
    const std::function<void(const ConsoleHelpEntry&)>& function) const {
    for (const ConsoleHelpEntry& entry : m_help) function(entry);
}

ConsoleCommandRegistry::Handler ConsoleCommandRegistry::adapt(
    void (tarnwick::Client::*member)()) const {
    // The client's address is captured instead of this, so the handler kept in the console's map
    // does not depend on the registry's lifetime.
    tarnwick::Client* const client = &m_client;
    return [client, member](const Arguments&) { (client->*member)(); };
}

ConsoleCommandRegistry::Handler ConsoleCommandRegistry::adapt(
    void (*function)(VethraClientConsole&, const Arguments&)) const {
    VethraClientConsole* const console = &m_console;
    return [console, function](const Arguments& arguments) { function(*console, arguments); };
}

ConsoleCommandRegistry::Handler ConsoleCommandRegistry::adapt(
    void (*function)(VethraClientConsole&)) const {
    VethraClientConsole* const console = &m_console;
    return [console, function](const Arguments&) { function(*console); };
}

ConsoleCommandRegistry::Handler ConsoleCommandRegistry::adapt(void (*function)()) const {
    return [function](const Arguments&) { function(); };
}

}  // namespace mrth
