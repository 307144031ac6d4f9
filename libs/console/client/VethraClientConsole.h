#pragma once
// The game client's developer console: a DevConsole that draws itself as a
// translucent window over the game canvas (an output panel, the input line
// and a scroll bar), moves and resizes with the mouse, lets snow fall in
// the winter months, and that the client drives through its console
// services. It forwards names it does not know to the game server (in game
// only), rebuilds its commands on every entry to the title screen or the
// game, keeps its history in the product data folder and takes the
// keyboard through its input listener while it is open and focused.
//
// Bounds are in canvas pixels: pointer positions are taken from window
// pixels through the canvas scale. Texts from and to the client are UTF-8;
// the console keeps code page 1252. Logic thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/DevConsole.h"
#include "console/PerfCapture.h"
#include "console/client/ConsoleInputListener.h"
#include "console/client/ConsolePanel.h"
#include "core/Rect.h"
#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"

namespace mrth {

namespace tarnwick {
class Client;
class Font;
class PixToolkit;
}  // namespace tarnwick
class ConsoleCommandRegistry;
class ConsoleDrawContext;
struct AppFrameFigures;

// What a pointer drag does, by where it began.
enum class ConsoleDragKind : std::int32_t {
    None = 0,
    Move = 1,    // the output panel
    Height = 2,  // the bottom edge
    Width = 3,   // the right edge
    Corner = 4,  // both edges
    Thumb = 5,   // the scroll bar's thumb
};

class VethraClientConsole final : public DevConsole,
                                  public tarnwick::ConsoleServices,
                                  public PerfCaptureHost {
public:
    // The input panel's top and bottom margins together.
    static constexpr std::int32_t InputMarginPixels = 8;
    static constexpr Rect DefaultBounds{0, 0, 500, 200};
    // Dragging does not make it smaller (consolebounds may).
    static constexpr std::int32_t MinimumWidth = 200;
    static constexpr std::int32_t MinimumHeight = 100;
    // How near an edge a drag resizes, and the reach beyond its ends.
    static constexpr std::int32_t EdgeGrabPixels = 15;
    static constexpr std::int32_t EdgeReachPixels = 16;
    static constexpr std::int32_t ScrollBarWidth = 16;
    static constexpr float FocusedOpacity = 0.85f;
    static constexpr float UnfocusedOpacity = 0.5f;
    static constexpr std::uint32_t FocusedOutline = 0xA0A0FF;
    static constexpr std::uint32_t UnfocusedOutline = 0x666666;
    // The client's font table entry of the console font.
    static constexpr std::int32_t ConsoleFontId = 3;
    static constexpr const char* LineTooLongText = "Command too long to send to the server";

    // Closed, unfocused, at the default bounds, with the commands of the
    // client's current staff level. The client outlives the console.
    explicit VethraClientConsole(tarnwick::Client& client);
    ~VethraClientConsole() override;

    // --- DevConsole ---
    std::int32_t GetInputViewHeight() const override;
    // Ascent and descent of the console font; 12 until the font is held.
    std::int32_t GetLineHeight() const override;
    std::int32_t GetOutputViewHeight() const override { return m_outputPanel.Outer().height; }
    // Rebuilds the commands.
    void ClearCommands() override;
    // 20: the operation the default platform services answer their state with.
    std::int32_t GetHistorySaveCount() const override { return AnswerTwenty(); }
    std::string_view GetSeparators() const override { return " \t,"; }
    // The banner on the first open; focused on every open.
    void OnOpen() override;
    // No snow, no focus.
    void OnClose() override;
    // Over the client's canvas; nothing without a render context.
    void Draw() override;
    void AfterDraw() override {}
    // Rows at the output panel's inner width; untouched before the font.
    void MeasureText(std::string_view text, std::int32_t& rows,
                     std::int32_t& height) const override;
    // The scroll bar follows the scroll.
    void OnScrollChanged() override;
    // The snow over the output panel's size, from the canvas origin.
    void DrawSnow() override;
    Rect GetOutputViewRect() const override { return m_outputPanel.Outer(); }

    // --- The view ---
    // One frame into toolkit over the canvas rectangle (canvas pixels):
    // the bounds fitted into it, the layout when due, the outline and the
    // three panels.
    void DrawInto(tarnwick::PixToolkit& toolkit, const Rect& canvas);
    // The panels from the bounds, every output line measured again.
    void Layout();
    // The client's canvas in canvas pixels.
    Rect CanvasRect() const;
    // A window position (pixels) in canvas pixels.
    void PointerToCanvas(std::int32_t windowX, std::int32_t windowY, std::int32_t& x,
                         std::int32_t& y) const;
    // Edges included.
    bool Contains(std::int32_t x, std::int32_t y) const;
    ConsoleDragKind HitTest(std::int32_t x, std::int32_t y) const;
    // A drag's movement in canvas pixels.
    void ApplyDrag(ConsoleDragKind kind, std::int32_t dx, std::int32_t dy);

    // Empties the map, makes a new registry for the client's staff level
    // and installs the fallback that forwards to the server.
    void RebuildCommands();
    // Usage and help of a command with a help entry; false when it has none.
    bool ShowCommandHelp(std::string_view name);
    // The fallback: the line to the game server, in game only.
    void ForwardLine(const std::string& line);
    void SetFocus(bool focused);
    bool IsFocused() const { return m_focused; }
    // Opacity, and the caret shows while the console has the keyboard.
    void OnFocusChanged();
    float Opacity() const { return m_opacity; }
    // Changed bounds are laid out at the next draw.
    void SetBounds(const Rect& bounds);
    const Rect& Bounds() const { return m_bounds; }
    bool NeedsLayout() const { return m_relayout; }
    // Laid out again at the next draw (after the output was cleared).
    void RequestLayout() { m_relayout = true; }
    // A UTF-8 text as one output line.
    void PrintText(ConsoleLevel level, const std::string& utf8);

    // The console font: the client's font 3 from the first open on, unless
    // one was set (tests and tools draw with their own).
    void SetFont(std::shared_ptr<const tarnwick::Font> font);
    const tarnwick::Font* ConsoleFont() const { return m_font.get(); }
    // The figures the main thread publishes; they outlive the console.
    void SetFrameFigures(const AppFrameFigures& figures) { m_figures = &figures; }
    const AppFrameFigures& FrameFigures() const { return *m_figures; }

    const ConsoleOutputPanel& OutputPanel() const { return m_outputPanel; }
    const ConsoleInputPanel& InputPanel() const { return m_inputPanel; }
    const ConsoleScrollBar& ScrollBar() const { return m_scrollBar; }
    ConsoleScrollBar& ScrollBar() { return m_scrollBar; }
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

    // --- PerfCaptureHost ---
    void PrintCaptureInfo(const std::string& text) override;
    TimerScheduler& CaptureTimers() override;
    PerfFigures CaptureFigures() override;
    std::uint64_t CaptureNowMs() override { return NowMs(); }
    std::uint64_t CaptureMonotonicMs() override;

private:
    // The client's console font once it has loaded.
    void TakeFont();

    tarnwick::Client& m_client;
    std::unique_ptr<ConsoleCommandRegistry> m_registry;
    ConsoleInputListener m_inputListener;
    std::unique_ptr<ConsoleDrawContext> m_drawContext;
    std::shared_ptr<const tarnwick::Font> m_font;
    ConsoleOutputPanel m_outputPanel;
    ConsoleInputPanel m_inputPanel;
    ConsoleScrollBar m_scrollBar;
    bool m_firstOpen = true;
    bool m_focused = false;
    bool m_relayout = true;
    float m_opacity = FocusedOpacity;
    Rect m_bounds = DefaultBounds;
    const AppFrameFigures* m_figures;
};

}  // namespace mrth
