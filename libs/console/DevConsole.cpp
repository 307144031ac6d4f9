// The console's lifetime, the running of one line (history, echo, parsing
// and dispatch) and the formatted output.
#include "console/DevConsole.h"

#include <cstdio>

#include "console/ConsoleClipboard.h"
#include "console/ConsoleSnow.h"
#include "console/ConsoleText.h"
#include "core/StringUtils.h"
#include "platform/FileLocations.h"
#include "platform/FrameClock.h"
#include "platform/os/OsLocalTime.h"

namespace mrth {
namespace {

// The text "12" gives 1 x 10 + 2 = 12. Empty text or a character other than a digit gives 0, which
// IsWinterMonth takes as not winter.
std::int32_t LocalMonth() {
    const std::string text = os::FormatLocalTime(os::WallClockSeconds(), "%m", 3);
    std::int32_t month = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        month = month * 10 + (c - '0');
    }
    return month;
}

}  // namespace

DevConsole::DevConsole()
    : m_winter(IsWinterMonth(LocalMonth())),
      m_nowMs([] { return FrameClock::Process().NowMs(); }),
      m_clipboard(&ConsoleClipboard::System()) {}

// Defined here, where ConsoleSnow is a complete type, as deleting m_snow requires.
DevConsole::~DevConsole() = default;

bool DevConsole::IsWinterMonth(std::int32_t month) {
    return month == 1 || month == 11 || month == 12;
}

void DevConsole::OnClose() {
    DestroySnow();
}

// The snow is made on the first call and then reused, so its piles last until DestroySnow; a
// reference from here must not be kept beyond that.
ConsoleSnow& DevConsole::MakeSnow() {
    if (!m_snow) m_snow = std::make_unique<ConsoleSnow>(NowMs());
    return *m_snow;
}

void DevConsole::DestroySnow() {
    m_snow.reset();
}

void DevConsole::Update() {
    RunQueuedLine();
}

// The fallback goes too, so until something is registered again a line that has a name is reported
// as unknown.
void DevConsole::ClearCommands() {
    m_commands.Clear();
    m_fallback = nullptr;
}

void DevConsole::Toggle() {
    // The state changes before the hooks run, so OnOpen and OnClose already see the new one.
    m_open = !m_open;
    if (m_open) {
        OnOpen();
    } else {
        OnClose();
    }
}

const char* DevConsole::GetMessage(std::int32_t id) const {
    switch (id) {
        case ExecuteErrorMessage:
            return "There was an error executing the command.";
        case UnknownCommandMessage:
            return "Unknown developer command : ";
        default:
            // Empty rather than null, because PrintUnknown builds a string from the result.
            return "";
    }
}

void DevConsole::SubmitLine(bool addToHistory, std::string_view source,
                            std::int32_t lineNumber) {
    // A copy: the command may change the input line.
    const std::string text = m_inputLine.Text();
    if (text.empty()) return;
    if (addToHistory) {
        // Added and saved before the line runs, so a command that ends the program is still in the
        // file.
        m_history.Add(text);
        m_history.Save(GetHistorySaveCount(), m_historyFolder, m_historyFileName);
    }
    // The echo comes before execution so that the command's output appears below it.
    EchoLine(text);
    ExecuteLine(text, source, lineNumber);
}

// Fails only when the name has MaxNameChars or more characters, and then leaves the outputs
// untouched. A line of blanks succeeds with an empty name, which ExecuteLine ignores. From "map  a
// b" the name is "map" and the remainder " a b": only the first blank is dropped, and
// SplitArguments skips the other.
bool DevConsole::ParseLine(std::string_view line, std::string& name, std::string& remainder,
                           Arguments& arguments) const {
    // Characters beyond MaxParsedChars are ignored here, while a fallback still gets the full
    // line.
    const std::string_view text = TrimConsoleBlanks(line.substr(0, MaxParsedChars));
    const std::size_t blank = text.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        if (text.size() >= MaxNameChars) return false;
        name.assign(text);
        remainder.clear();
        arguments.clear();
        return true;
    }
    if (blank >= MaxNameChars) return false;
    name.assign(text.substr(0, blank));
    remainder.assign(text.substr(blank + 1));
    arguments = SplitArguments(remainder, GetSeparators());
    return true;
}

// The place is added only when both source and line number are given, as in "start.cfg(12):
// Unknown developer command : foo". The finished text is passed through "%s" because the name was
// typed by the user and may contain percent signs.
void DevConsole::PrintUnknown(const char* message, std::string_view name,
                              std::string_view source, std::int32_t lineNumber) {
    std::string text = message;
    text += name;
    if (!source.empty() && lineNumber != NoLineNumber) {
        const std::string sourceText(source);
        Printf(ConsoleLevel::Error, "%s(%d): %s", sourceText.c_str(), lineNumber, text.c_str());
    } else {
        Printf(ConsoleLevel::Error, "%s", text.c_str());
    }
}

// Registered commands come first, then the fallback, then the unknown command message. A name
// registered without a function counts as found: it reports an execution error and does not reach
// the fallback.
void DevConsole::ExecuteLine(std::string_view line, std::string_view source,
                             std::int32_t lineNumber) {
    if (line.empty()) return;
    std::string name;
    std::string remainder;
    Arguments arguments;
    if (!ParseLine(line, name, remainder, arguments)) {
        PrintError("%s", GetMessage(ExecuteErrorMessage));
        return;
    }
    if (name.empty()) return;
    if (const NamedFunctionMap::Entry* entry = m_commands.Find(name)) {
        if (entry->function) {
            // A copy: a handler that rebuilds the commands frees the entry.
            const NamedFunctionMap::Function function = entry->function;
            function(arguments);
        } else {
            PrintUnknown(GetMessage(ExecuteErrorMessage), name, source, lineNumber);
        }
        return;
    }
    if (m_fallback) {
        // A copy for the same reason as above: the fallback may call ClearCommands, which resets
        // m_fallback while it is running. It is given the line as it came, not trimmed or split.
        const Fallback fallback = m_fallback;
        fallback(std::string(line));
        return;
    }
    PrintUnknown(GetMessage(UnknownCommandMessage), name, source, lineNumber);
}

// The printers below all end here, since a started va_list can be passed on but "..." cannot. The
// list is used up by the call, so each caller only ends it afterwards.
void DevConsole::PrintV(ConsoleLevel level, const char* format, std::va_list args) {
    std::string text;
    AssignFormatV(text, format, args);
    AddOutputLine(std::move(text), level);
}

void DevConsole::Printf(ConsoleLevel level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    PrintV(level, format, args);
    va_end(args);
}

void DevConsole::PrintInfo(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    PrintV(ConsoleLevel::Info, format, args);
    va_end(args);
}

void DevConsole::PrintReply(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    PrintV(ConsoleLevel::Reply, format, args);
    va_end(args);
}

void DevConsole::PrintError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    PrintV(ConsoleLevel::Error, format, args);
    va_end(args);
}

// Sets only where SubmitLine saves; nothing is read here. LoadHistory reads the place it is given
// and leaves this one as it is, so a caller that wants the same file for both must name it twice.
void DevConsole::SetHistoryFile(FilePath folder, std::string fileName) {
    m_historyFolder = std::move(folder);
    m_historyFileName = std::move(fileName);
}

void DevConsole::LoadHistory(const FilePath& folder, std::string_view fileName) {
    m_history.Load(folder, fileName);
}

FilePath DevConsole::ScriptFolder() const {
    // A folder that was set wins; otherwise the default is worked out anew on each call.
    if (!m_scriptFolder.IsEmpty()) return m_scriptFolder;
    return FilePath::Combine(GetProductDataFolder(), ScriptFolderName);
}

}  // namespace mrth
