// The shell's own options. Nothing in this program calls ParseCommandLine,
// so they keep their defaults.

#include <cstddef>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "platform/graphics/GraphicsApp.h"
#include "platform/os/OsKeyboard.h"
#include "platform/os/OsConsole.h"

namespace mrth {
namespace {

constexpr std::uint64_t DebuggerPollNs = 100'000'000;

// The token after the first exact match of name at positions 1, 3, 5, ...
// that has a token after it; empty when there is none.
std::string OptionValue(const std::vector<std::string>& arguments, const char* name) {
    for (std::size_t position = 1; position + 1 < arguments.size(); position += 2) {
        if (arguments[position] == name) return arguments[position + 1];
    }
    return {};
}

void ReplaceUnlessEmpty(std::string& field, std::string value) {
    if (!value.empty()) field = std::move(value);
}

}  // namespace

void GraphicsApp::ParseCommandLine(const AppParams& params) {
    const std::vector<std::string>& arguments = params.arguments;
    ReplaceUnlessEmpty(m_server, OptionValue(arguments, "-server"));
    ReplaceUnlessEmpty(m_port, OptionValue(arguments, "-port"));
    ReplaceUnlessEmpty(m_httpPort, OptionValue(arguments, "-httpport"));
    ReplaceUnlessEmpty(m_clientToken, OptionValue(arguments, "-clienttoken"));
    ReplaceUnlessEmpty(m_toolServer, OptionValue(arguments, "-toolserver"));
    ReplaceUnlessEmpty(m_toolPort, OptionValue(arguments, "-toolport"));
    if (!OptionValue(arguments, "-debugger").empty()) WaitForDebugger();
    if (arguments.size() < 2) OnFewArguments();
}

void GraphicsApp::WaitForDebugger() {
    while (!os::IsDebuggerAttached() && !os::IsEnterKeyDown()) {
        ProcessClock().SleepUntil(NowNanoseconds() + DebuggerPollNs);
    }
}

}  // namespace mrth
