#include "console/client/ClientConsoleCommands.h"

#include <string>

#include "console/client/ConsoleCommandRegistry.h"
#include "console/client/VethraClientConsole.h"

namespace mrth {
namespace {

struct HelpText {
    const char* name;
    const char* usage;
    const char* help;
};

// Run by the game server: typed at the console they are forwarded whole.
constexpr HelpText ServerCommands[] = {
    {"give", "<lt>item<gt> <lt>amount<gt>", "Adds the items(s) to your inventory"},
    {"givemany", "<lt>item<gt>", "Adds up to 1000 of the item to your inventory"},
    {"givecrap", "", "Fills your inventory with random items"},
    {"setstat", "<lt>skill<gt> <lt>level<gt>", "Sets the skill to specified level"},
    {"advancestat", "<lt>skill<gt> <lt>level<gt>",
     "Advances skill to specified level, generates level up message etc."},
    {"getvar", "<lt>variable<gt>", "Displays value of specified variable"},
    {"setvar", "<lt>variable<gt> <lt>value<gt>", "Sets variable to specified value"},
    {"tele", "x,xx,xx[,xx,xx]",
     "Teleports you to the coordinate. In order, the parts are level, horizontal map square, "
     "vertical map square, horizontal tile, vertical tile."},
    {"getcoord", "", "Displays current coordinate"},
    {"reboot", "", "Reboots the game world, applying packed changes"},
    {"slowreboot", "", "Reboots the game world, with a timer"},
    {"setvis", "<lt>value<gt>", "Set character visibility to value. 0 = visible, 2 = hidden"},
    {"idkit", "", "Set character base look. Log out and in to trigger."},
    {"logout", "", "Log out of this game world."},
    {"hop", "<lt>world<gt>", "Attempt to hop to the specified game world."},
    {"perfcapture", "op",
     "do a performance capture related operation. Call perfcapture help to get full helper "
     "list."},
    {"clienterror", "[message]", "send a client error up to the server."},
};

}  // namespace

void RegisterConsoleCommands(ConsoleCommandRegistry& registry) {
    registry.RegisterCommand(
        "?", "[<lt>command<gt>]",
        "With no arguments shows the usage guide, otherwise shows help for <lt>command<gt>",
        &ShowUsageGuide);
}

void RegisterStaffCommands(ConsoleCommandRegistry& registry) {
    for (const HelpText& command : ServerCommands)
        registry.AddHelpEntry(command.name, command.usage, command.help);
}

void ShowUsageGuide(VethraClientConsole& console, const NamedFunctionMap::Arguments& arguments) {
    if (!arguments.empty()) {
        (void)console.ShowCommandHelp(arguments.front());
        return;
    }
    console.PrintReply("== Cheat commands ==");
    std::string names;
    console.Registry().ForEachHelp([&names](const ConsoleHelpEntry& entry) {
        names += entry.name;
        names += ", ";
    });
    if (names.empty()) {
        console.PrintError("None found.");
    } else {
        names.resize(names.size() - 2);
        console.AddOutputLine(std::move(names), ConsoleLevel::Info);
        console.PrintReply(" ");
        console.PrintReply(
            "<col=ffa0ff>? <lt>command<gt></col> : get usage and description of a command.");
    }
    console.PrintReply("<col=ffa0ff>~<lt>debugprocname<gt></col> : run a named debugproc.");
    console.PrintReply("<col=ffa0ff>cls</col> : clear the output window.");
    console.PrintReply(" ");
}

}  // namespace mrth
