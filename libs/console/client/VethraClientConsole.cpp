#include "console/client/VethraClientConsole.h"

#include <algorithm>

#include "console/client/ConsoleCommandRegistry.h"
#include "core/Cp1252.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth {

VethraClientConsole::VethraClientConsole(tarnwick::Client& client)
    : m_client(client), m_inputListener(*this) {
    RebuildCommands();
}

VethraClientConsole::~VethraClientConsole() = default;

std::int32_t VethraClientConsole::GetInputViewHeight() const {
    return GetLineHeight() + InputMarginPixels;
}

std::int32_t VethraClientConsole::GetLineHeight() const {
    return UnmeasuredHeight;
}

std::int32_t VethraClientConsole::GetOutputViewHeight() const {
    // The output panel fills the bounds above the input panel, inside the
    // one-pixel frame.
    return std::max(m_bounds.height - GetInputViewHeight() - 2, 0);
}

void VethraClientConsole::ClearCommands() {
    RebuildCommands();
}

void VethraClientConsole::RebuildCommands() {
    DevConsole::ClearCommands();
    // The new registry fills the map before the old one and its help go.
    m_registry = std::make_unique<ConsoleCommandRegistry>(*this);
    SetFallback([this](const std::string& line) { ForwardLine(line); });
}

bool VethraClientConsole::ShowCommandHelp(std::string_view name) {
    const ConsoleHelpEntry* entry = m_registry->FindHelp(name);
    if (entry == nullptr) return false;
    if (!entry->usage.empty()) PrintReply("%s", entry->usage.c_str());
    if (!entry->help.empty()) PrintReply("%s", entry->help.c_str());
    return true;
}

void VethraClientConsole::ForwardLine(const std::string& line) {
    std::string utf8;
    (void)Cp1252ToUtf8(line, utf8);
    if (m_client.sendConsoleCommand(utf8) == tarnwick::Client::ConsoleSendResult::TooLong)
        PrintError("%s", LineTooLongText);
}

void VethraClientConsole::OnOpen() {
    if (m_firstOpen) {
        m_firstOpen = false;
        PrintInfo("* Vethra Valdrenn Debug Console");
        PrintInfo("* Enter <col=FFFFFF>?</col> for the usage guide.");
        PrintInfo(" ");
    }
    SetFocus(true);
}

void VethraClientConsole::OnClose() {
    SetFocus(false);
}

void VethraClientConsole::SetFocus(bool focused) {
    if (focused == m_focused) return;
    m_focused = focused;
    OnFocusChanged();
}

void VethraClientConsole::OnFocusChanged() {
    InputLine().SetCaretVisible(m_focused);
}

void VethraClientConsole::draw() {
    Draw();
    if (IsWinter()) DrawSnow();
    AfterDraw();
}

void VethraClientConsole::print(std::int32_t level, const std::string& text) {
    std::string cp1252;
    (void)Utf8ToCp1252(text, cp1252);
    AddOutputLine(std::move(cp1252), static_cast<ConsoleLevel>(level));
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

}  // namespace mrth
