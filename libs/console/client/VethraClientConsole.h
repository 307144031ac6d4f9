#pragma once
// The game client's developer console: a DevConsole that the client drives
// through its console services. It forwards names it does not know to the
// game server (in game only), rebuilds its commands on every entry to the
// title screen or the game, keeps its history in the product data folder
// and takes the keyboard through its input listener while it is open and
// focused. Its drawing slots draw nothing until the console's view is
// built; lines are measured as one row of 12 pixels until then.
//
// Texts from and to the client are UTF-8; the console keeps code page 1252.
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/DevConsole.h"
#include "console/client/ConsoleInputListener.h"
#include "core/Rect.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"

namespace mrth {

namespace tarnwick {
class Client;
}
class ConsoleCommandRegistry;

class VethraClientConsole final : public DevConsole, public tarnwick::ConsoleServices {
public:
    static constexpr std::int32_t HistorySaveCount = 20;
    // The input panel's top and bottom margins together.
    static constexpr std::int32_t InputMarginPixels = 8;
    static constexpr Rect DefaultBounds{0, 0, 500, 200};
    static constexpr const char* LineTooLongText = "Command too long to send to the server";

    // Closed, unfocused, at the default bounds, with the commands of the
    // client's current staff level. The client outlives the console.
    explicit VethraClientConsole(tarnwick::Client& client);
    ~VethraClientConsole() override;

    // --- DevConsole ---
    std::int32_t GetInputViewHeight() const override;
    std::int32_t GetLineHeight() const override;
    std::int32_t GetOutputViewHeight() const override;
    // Rebuilds the commands.
    void ClearCommands() override;
    std::int32_t GetHistorySaveCount() const override { return HistorySaveCount; }
    std::string_view GetSeparators() const override { return " \t,"; }
    // The banner on the first open; focused on every open.
    void OnOpen() override;
    void OnClose() override;
    void Draw() override {}
    void AfterDraw() override {}
    void MeasureText(std::string_view, std::int32_t&, std::int32_t&) const override {}
    void DrawSnow() override {}

    // Empties the map, makes a new registry for the client's staff level
    // and installs the fallback that forwards to the server.
    void RebuildCommands();
    // Usage and help of a command with a help entry; false when it has none.
    bool ShowCommandHelp(std::string_view name);
    // The fallback: the line to the game server, in game only.
    void ForwardLine(const std::string& line);
    void SetFocus(bool focused);
    bool IsFocused() const { return m_focused; }
    // The caret shows while the console has the keyboard.
    void OnFocusChanged();
    void SetBounds(const Rect& bounds) { m_bounds = bounds; }
    const Rect& Bounds() const { return m_bounds; }
    ConsoleCommandRegistry& Registry() { return *m_registry; }
    tarnwick::Client& GetClient() { return m_client; }
    ConsoleInputListener& InputListener() { return m_inputListener; }

    // --- ConsoleServices ---
    void tick() override { Update(); }
    void notifyState(std::int32_t) override { RebuildCommands(); }
    bool isOpen() const override { return IsOpen(); }
    void draw() override;
    void print(std::int32_t level, const std::string& text) override;
    void queueLine(const std::string& line) override;
    void loadHistory(const FilePath& folder, const std::string& fileName) override;
    tarnwick::input::InputListener* inputListener() override { return &m_inputListener; }

private:
    tarnwick::Client& m_client;
    std::unique_ptr<ConsoleCommandRegistry> m_registry;
    ConsoleInputListener m_inputListener;
    bool m_firstOpen = true;
    bool m_focused = false;
    Rect m_bounds = DefaultBounds;
};

}  // namespace mrth
