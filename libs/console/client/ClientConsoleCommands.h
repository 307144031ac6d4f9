#pragma once
// The client console's command tables: the commands every player has
// (ClientConsoleCommands.cpp), and the staff commands, among them the help
// entries of the commands the game server runs (ClientStaffCommands.cpp).

#include <cstdint>
#include <string>

#include "console/NamedFunctionMap.h"

namespace mrth {

class ConsoleCommandRegistry;
class VethraClientConsole;

void RegisterConsoleCommands(ConsoleCommandRegistry& registry);
void RegisterStaffCommands(ConsoleCommandRegistry& registry);

// "?": the guide with the names of every help entry, or with an argument
// the usage and help of that command (nothing for a name without an entry).
void ShowUsageGuide(VethraClientConsole& console, const NamedFunctionMap::Arguments& arguments);

// A command's number: an optional sign and decimal digits, nothing else,
// within 32 bits.
[[nodiscard]] bool ParseCommandNumber(const std::string& text, std::int32_t& value);

}  // namespace mrth
