// Command lines typed at the game client's console, through its command
// tables with the staff commands registered: every line parsed, split and
// run by the command it names, whose arguments (numbers, names, options,
// preference names and values) are what is fuzzed. The client has its
// preferences and folders in a temporary home of its own. A line naming
// "crashtest" is skipped: that command raises a fault on purpose.
//
// Layout: the command lines, one per LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/client/ClientConsoleCommands.h"
#include "console/client/ConsoleCommandRegistry.h"
#include "console/client/VethraClientConsole.h"
#include "consoletest/MemoryConsoleClipboard.h"
#include "platform/WindowInput.h"
#include "tarnwick/morvith3/world/Client.h"
#include "testsupport/TempDir.h"
#include "web/ErrorReporter.h"

namespace {

using mrth::tarnwick::Client;

struct Rig {
    Rig() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            ::setenv(name, home.Path().c_str(), 1);
        const std::vector<std::string> start{"1", "local", "live", "highmem",
                                             "members", "english", "tarnwick"};
        (void)client.parseStartupArguments(start);
        client.init(input);
        auto owned = std::make_unique<mrth::VethraClientConsole>(client);
        console = owned.get();
        console->SetClipboard(clipboard);
        client.setConsole(std::move(owned));
        mrth::RegisterStaffCommands(console->Registry());
    }

    mrth::test::TempDir home;
    mrth::ErrorReporter reporter;
    mrth::WindowInput input;
    Client client{reporter};
    mrth::test::MemoryConsoleClipboard clipboard;
    mrth::VethraClientConsole* console = nullptr;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

bool Names(std::string_view line, std::string_view command) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    line.remove_prefix(start);
    if (line.size() < command.size()) return false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        if ((line[i] | 0x20) != command[i]) return false;
    }
    return line.size() == command.size() || line[command.size()] == ' ' ||
           line[command.size()] == '\t';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mrth::test::TempDir::PreferMemoryBacked();
    static_cast<void>(TheRig());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rig& rig = TheRig();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (Names(line, "crashtest")) continue;
        rig.console->ExecuteLine(line, {}, -1);
    }
    rig.console->ClearOutput();
    return 0;
}
