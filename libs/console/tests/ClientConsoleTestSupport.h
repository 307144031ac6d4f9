#pragma once
// The client console over the game-state tests' client (recording seams,
// no window): installed after init, with an in-memory clipboard, and the
// console's keys as the input queue would replay them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../tarnwick/morvith3/world/tests/LoginTestSupport.h"
#include "console/client/ConsoleCommandRegistry.h"
#include "console/client/VethraClientConsole.h"
#include "consoletest/MemoryConsoleClipboard.h"

namespace mrth::consoletest {

using Keys = ConsoleInputListener;

class ClientConsoleTest : public tarnwick::logintest::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        auto owned = std::make_unique<VethraClientConsole>(client);
        console = owned.get();
        console->SetClipboard(clipboard);
        client.setConsole(std::move(owned));
    }

    ConsoleInputListener& keys() { return console->InputListener(); }
    bool press(std::int32_t code) {
        const bool taken = keys().keyPressed(code, 0);
        (void)keys().keyReleased(code, 0);
        return taken;
    }
    // The key with a modifier held.
    bool pressWith(std::int32_t modifier, std::int32_t code) {
        (void)keys().keyPressed(modifier, 0);
        const bool taken = press(code);
        (void)keys().keyReleased(modifier, 0);
        return taken;
    }
    void type(std::string_view ascii) {
        for (const char c : ascii) (void)keys().keyTyped(static_cast<std::uint8_t>(c), 0);
    }
    // Alt with the backquote.
    void toggle() {
        (void)keys().keyPressed(Keys::KeyAlt, 0);
        (void)keys().keyTyped(Keys::Backquote, 0);
        (void)keys().keyReleased(Keys::KeyAlt, 0);
    }
    // Every output text at the level, oldest first.
    std::vector<std::string> output(ConsoleLevel level) const {
        std::vector<std::string> texts;
        for (auto line = console->Output().rbegin(); line != console->Output().rend(); ++line)
            if (line->level == level) texts.push_back(line->text);
        return texts;
    }
    std::vector<std::string> helpNames() const {
        std::vector<std::string> names;
        console->Registry().ForEachHelp(
            [&names](const ConsoleHelpEntry& entry) { names.push_back(entry.name); });
        return names;
    }

    test::MemoryConsoleClipboard clipboard;
    VethraClientConsole* console = nullptr;
};

}  // namespace mrth::consoletest
