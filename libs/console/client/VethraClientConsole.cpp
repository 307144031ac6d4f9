// The client console's lifetime, its commands and fallback, focus and
// opacity, its printing and what its performance captures read.
#include "console/client/VethraClientConsole.h"

#include <algorithm>

#include "console/client/AppFrameFigures.h"
#include "console/client/ConsoleCommandRegistry.h"
#include "console/client/ConsoleDrawContext.h"
#include "core/Cp1252.h"
#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"

namespace mrth {
namespace {

// The figures of a console no application publishes to: all 0.
const AppFrameFigures& NoFigures() {
    // Made on the first call and kept until the program ends, so the pointer the constructor takes
    // from it stays valid for as long as the console holds it.
    static const AppFrameFigures s_none;
    return s_none;
}

}  // namespace

// The figures pointer starts at the zero figures instead of null, because DrawInto and
// CaptureFigures read through it without a check until SetFrameFigures replaces it.
VethraClientConsole::VethraClientConsole(tarnwick::Client& client)
    : m_client(client),
      m_inputListener(*this),
      m_outputPanel(*this),
      m_inputPanel(*this),
      m_figures(&NoFigures()) {
    m_outputPanel.fillColour = 0x1E1E1E;
    m_outputPanel.marginLeft = 8;
    m_outputPanel.marginRight = 8;
    m_outputPanel.marginBottom = 8;

    m_inputPanel.fillColour = 0x1E1E1E;
    m_inputPanel.borderColour = 0x666666;
    m_inputPanel.thirdColour = 0xFFFFFF;
    m_inputPanel.selectionColour = 0xA0A0A0;
    m_inputPanel.selectedTextColour = 0x222222;
    m_inputPanel.topBorder = true;
    m_inputPanel.marginLeft = 8;
    // The top and bottom margins must add up to InputMarginPixels (4 + 4 = 8), which
    // GetInputViewHeight adds to the line height when Layout sizes this panel.
    m_inputPanel.marginTop = 4;
    m_inputPanel.marginRight = 8;
    m_inputPanel.marginBottom = 4;

    m_scrollBar.fillColour = 0x1E1E1E;
    m_scrollBar.borderColour = 0xFFAAAAAA;
    m_scrollBar.thirdColour = 0x666666;
    m_scrollBar.leftBorder = true;
    m_scrollBar.marginLeft = 2;
    m_scrollBar.marginTop = 2;
    m_scrollBar.marginRight = 2;
    m_scrollBar.marginBottom = 2;

    // Laid out at once, so that scrolling before the first draw knows the
    // view's height.
    Layout();
    RebuildCommands();
}

VethraClientConsole::~VethraClientConsole() {
    PerfCapture::forgetHost(*this);
}

std::int32_t VethraClientConsole::GetInputViewHeight() const {
    return GetLineHeight() + InputMarginPixels;
}

std::int32_t VethraClientConsole::GetLineHeight() const {
    if (!m_font) return UnmeasuredHeight;
    const std::int32_t height = m_font->ascent() + m_font->descent();
    // A held font whose ascent and descent add up to 0 or less counts as unmeasured too, so a row
    // keeps a positive height.
    return height > 0 ? height : UnmeasuredHeight;
}

void VethraClientConsole::ClearCommands() {
    RebuildCommands();
}

void VethraClientConsole::RebuildCommands() {
    // The qualified call is needed: this class overrides ClearCommands to call RebuildCommands, so
    // an unqualified call would recurse without end.
    DevConsole::ClearCommands();
    // The new registry fills the map before the old one and its help go.
    m_registry = std::make_unique<ConsoleCommandRegistry>(*this);
    SetFallback([this](const std::string& line) { ForwardLine(line); });
}

bool VethraClientConsole::ShowCommandHelp(std::string_view name) {
    const ConsoleHelpEntry* entry = m_registry->FindHelp(name);
    if (entry == nullptr) return false;
    // The text goes in as an argument, not as the format, so a percent sign in it prints as it
    // stands. An entry with both texts empty prints nothing but still counts as found.
    if (!entry->usage.empty()) PrintReply("%s", entry->usage.c_str());
    if (!entry->help.empty()) PrintReply("%s", entry->help.c_str());
    return true;
}

// The line is converted before it is sent, so the client judges the length of the UTF-8 text: an
// accented letter that is one byte in code page 1252 takes two there.
void VethraClientConsole::ForwardLine(const std::string& line) {
    std::string utf8;
    (void)Cp1252ToUtf8(line, utf8);
    if (m_client.sendConsoleCommand(utf8) == tarnwick::Client::ConsoleSendResult::TooLong)
        PrintError("%s", LineTooLongText);
}

void VethraClientConsole::OnOpen() {
    if (m_firstOpen) {
        m_firstOpen = false;
        // Tried before the banner is printed, so that a font which has already loaded is held when
        // those lines are added.
        TakeFont();
        PrintInfo("* Vethra Valdrenn Debug Console");
        PrintInfo("* Enter <col=FFFFFF>?</col> for the usage guide.");
        PrintInfo(" ");
    }
    SetFocus(true);
}

void VethraClientConsole::OnClose() {
    DevConsole::OnClose();
    SetFocus(false);
}

// A held font is not replaced, which lets one given to SetFont win. While the client has none yet,
// m_font stays null and DrawInto tries again on the next frame.
void VethraClientConsole::TakeFont() {
    if (m_font) return;
    std::shared_ptr<const tarnwick::Font> font =
        m_client.loadingSubsystems().fonts->font(ConsoleFontId);
    if (font) SetFont(std::move(font));
}

void VethraClientConsole::SetFont(std::shared_ptr<const tarnwick::Font> font) {
    m_font = std::move(font);
    // The line height changes with it: the layout and every measure.
    m_relayout = true;
    ViewChanged();
}

void VethraClientConsole::SetFocus(bool focused) {
    if (focused == m_focused) return;
    m_focused = focused;
    OnFocusChanged();
}

void VethraClientConsole::OnFocusChanged() {
    m_opacity = m_focused ? FocusedOpacity : UnfocusedOpacity;
    InputLine().SetCaretVisible(m_focused);
}

void VethraClientConsole::SetBounds(const Rect& bounds) {
    // DrawInto calls this on each frame with the fitted bounds; without the comparison, each frame
    // would lay out the panels and measure the whole output again.
    if (bounds == m_bounds) return;
    m_bounds = bounds;
    m_relayout = true;
}

void VethraClientConsole::draw() {
    // Must run before the snow, which draws through the context that DrawInto creates and so falls
    // on top of the panels.
    Draw();
    if (IsWinter()) DrawSnow();
    AfterDraw();
}

void VethraClientConsole::PrintText(ConsoleLevel level, const std::string& utf8) {
    std::string cp1252;
    (void)Utf8ToCp1252(utf8, cp1252);
    AddOutputLine(std::move(cp1252), level);
}

void VethraClientConsole::print(std::int32_t level, const std::string& text) {
    PrintText(static_cast<ConsoleLevel>(level), text);
}

void VethraClientConsole::queueLine(const std::string& line) {
    std::string cp1252;
    (void)Utf8ToCp1252(line, cp1252);
    QueueLine(cp1252);
}

void VethraClientConsole::loadHistory(const FilePath& folder, const std::string& fileName) {
    SetHistoryFile(folder, fileName);
    LoadHistory(folder, fileName);
}

// Skips the conversion that PrintText does, so the text must already be in code page 1252; plain
// ASCII is the same in both.
void VethraClientConsole::PrintCaptureInfo(const std::string& text) {
    AddOutputLine(text, ConsoleLevel::Info);
}

TimerScheduler& VethraClientConsole::CaptureTimers() {
    return m_client.timers();
}

PerfFigures VethraClientConsole::CaptureFigures() {
    PerfFigures figures;
    // Relaxed loads are enough for figures that are only reported: the two values may come from
    // different frames, and no other data is read on the strength of them.
    figures.fps = m_figures->fps.load(std::memory_order_relaxed);
    figures.triangles = m_figures->triangles.load(std::memory_order_relaxed);
    figures.npcs = m_client.npcCount();
    return figures;
}

std::uint64_t VethraClientConsole::CaptureMonotonicMs() {
    return GetMonotonicTimeMs();
}

}  // namespace mrth
