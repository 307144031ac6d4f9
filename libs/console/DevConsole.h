#pragma once
// The developer console without its screen: the command map and the
// fallback for names it does not know, the queue of lines waiting to run
// (with the "pause" and "include " lines of console scripts), the output
// lines newest first within a 1 MiB text budget with their scroll, the
// input line and the command history. A subclass supplies the drawing, the
// metrics and the commands.
//
// Texts are code page 1252 (callers convert at the edges). Logic thread
// only: one queued line runs a tick, whether the console is open or not.
//
// Console scripts are read only from the "ConsoleScripts" folder of the
// product data folder: paths are relative to it, ".." and absolute paths
// are refused, links must stay inside it and only regular files are read.

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/ConsoleHistory.h"
#include "console/ConsoleInputLine.h"
#include "console/ConsoleLevel.h"
#include "console/NamedFunctionMap.h"
#include "core/Rect.h"
#include "platform/FilePath.h"

namespace mrth {

class ConsoleClipboard;
class ConsoleSnow;

struct ConsoleOutputLine {
    ConsoleOutputLine() = default;
    ConsoleOutputLine(std::string text_, ConsoleLevel level_, std::int32_t rows_,
                      std::int32_t height_)
        : text(std::move(text_)), level(level_), rows(rows_), height(height_) {}

    std::string text;  // may hold markup tags
    ConsoleLevel level = ConsoleLevel::Info;
    std::int32_t rows = 1;     // lines the text wraps into
    std::int32_t height = 12;  // pixels
};

// What the scripts run by one command (a typed, pasted or game line and
// everything it includes) have used so far; all their queued lines share it.
struct ConsoleIncludeBudget {
    std::int32_t includes = 0;
    // Each refusal is said once a command, not once a line.
    bool tooDeepReported = false;
    bool tooManyReported = false;
};

struct ConsoleQueueEntry {
    std::string text;  // trimmed of spaces and tabs
    // Empty for typed lines and game code, the script path for script lines,
    // "Clipboard" for pasted ones.
    std::string source;
    std::int32_t lineNumber = -1;
    // How many scripts deep the line sits: 0 for typed lines and game code,
    // 1 for a script they include, and so on.
    std::int32_t includeDepth = 0;
    // Shared by the lines of one command's scripts; null for the command.
    std::shared_ptr<ConsoleIncludeBudget> includeBudget;
};

// What console scripts and pastes may put in the queue: a script that
// includes itself (or a ring of them) stops at the depth, one that includes
// itself several times a line stops at the includes of one command, and no
// script or paste holds more than the queue takes. Past any of them the
// script is not included, or the line is dropped, with a message.
struct ConsoleQueueLimits {
    static constexpr std::int32_t MaxIncludeDepth = 16;
    // Scripts one command includes in all, at every depth: without it a
    // script that includes itself twice would run some 2^16 scripts, each
    // ahead of the lines typed meanwhile.
    static constexpr std::int32_t MaxIncludesPerCommand = 64;
    static constexpr std::size_t MaxQueuedLines = 65'536;
    // Text and source name of every queued line.
    static constexpr std::uint64_t MaxQueuedBytes = 16 * 1024 * 1024;
};

class DevConsole {
public:
    using Arguments = NamedFunctionMap::Arguments;
    using Fallback = std::function<void(const std::string& line)>;
    using NowMsSource = std::function<std::uint64_t()>;

    static constexpr std::size_t MaxParsedChars = 256;
    // Command names are shorter than this.
    static constexpr std::size_t MaxNameChars = 128;
    static constexpr std::uint64_t OutputBudgetBytes = 1'048'576;
    static constexpr std::uint64_t MaxScriptBytes = 1'048'576;
    static constexpr std::uint64_t BarePauseMs = 5000;
    static constexpr std::int32_t MaxPauseSeconds = 59;
    static constexpr std::int32_t UnmeasuredRows = 1;
    static constexpr std::int32_t UnmeasuredHeight = 12;
    static constexpr std::int32_t NoLineNumber = -1;
    static constexpr std::int32_t ExecuteErrorMessage = 2;
    static constexpr std::int32_t UnknownCommandMessage = 3;
    static constexpr const char* ClipboardSource = "Clipboard";
    static constexpr const char* ScriptFolderName = "ConsoleScripts";

    // Closed and empty, reading the frame clock and the desktop clipboard;
    // winter from the local month.
    DevConsole();
    virtual ~DevConsole();
    DevConsole(const DevConsole&) = delete;
    DevConsole& operator=(const DevConsole&) = delete;

    // --- The slots a subclass fills ---
    // Once a tick: runs one queued line.
    virtual void Update();
    // The view's three heights: VisibleRows keeps what they give until the
    // subclass calls ViewChanged.
    virtual std::int32_t GetInputViewHeight() const = 0;
    virtual std::int32_t GetLineHeight() const = 0;
    virtual std::int32_t GetOutputViewHeight() const = 0;
    // Empties the command map and drops the fallback.
    virtual void ClearCommands();
    // Flips open, then OnOpen or OnClose.
    virtual void Toggle();
    // History entries written after each line; 0 writes nothing.
    virtual std::int32_t GetHistorySaveCount() const { return 0; }
    // Parses and dispatches one line.
    virtual void ExecuteLine(std::string_view line, std::string_view source,
                             std::int32_t lineNumber);
    // Runs the input line's text: history, echo, execution.
    virtual void SubmitLine(bool addToHistory, std::string_view source, std::int32_t lineNumber);
    // The characters that end an argument.
    virtual std::string_view GetSeparators() const { return " \t"; }
    virtual const char* GetMessage(std::int32_t id) const;
    virtual void OnOpen() {}
    // Destroys the snow effect.
    virtual void OnClose();
    virtual void Draw() = 0;
    virtual void AfterDraw() = 0;
    // Rows and height of a text at the output width; left untouched, a line
    // counts 1 row of 12 pixels.
    virtual void MeasureText(std::string_view text, std::int32_t& rows,
                             std::int32_t& height) const = 0;
    virtual void OnScrollChanged() {}
    virtual void DrawSnow() = 0;
    virtual Rect GetOutputViewRect() const = 0;

    // --- Lines ---
    // At the back of the queue, trimmed of spaces and tabs (an empty line is
    // queued too). False, with a message once until the queue has room
    // again, when the queue is full (ConsoleQueueLimits): the line is dropped.
    bool QueueLine(std::string_view text, std::string_view source = {},
                   std::int32_t lineNumber = NoLineNumber);
    void RunQueuedLine();
    // A console script's lines at the front of the queue, in file order;
    // depth and budget are those of the line that names it (null: a command
    // of its own). Refused with a message naming the script when it would
    // nest deeper than ConsoleQueueLimits::MaxIncludeDepth, pass the
    // command's MaxIncludesPerCommand or overfill the queue.
    void IncludeFile(std::string_view path, std::int32_t depth = 0,
                     std::shared_ptr<ConsoleIncludeBudget> budget = nullptr);
    // Name, remainder and arguments of a line; false when the name is too long.
    bool ParseLine(std::string_view line, std::string& name, std::string& remainder,
                   Arguments& arguments) const;
    NamedFunctionMap& Commands() { return m_commands; }
    const NamedFunctionMap& Commands() const { return m_commands; }
    void SetFallback(Fallback fallback) { m_fallback = std::move(fallback); }
    bool HasFallback() const { return static_cast<bool>(m_fallback); }
    const std::deque<ConsoleQueueEntry>& Queue() const { return m_queue; }
    // Text and source bytes of the queued lines.
    std::uint64_t QueuedBytes() const { return m_queuedBytes; }
    std::uint64_t PauseDeadlineMs() const { return m_pauseDeadlineMs; }

    // --- Output ---
    // Formats with one of the console's own texts; every other text goes in
    // as the argument of "%s".
    void Printf(ConsoleLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PrintInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintReply(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddOutputLine(std::string text, ConsoleLevel level);
    void EchoLine(std::string text) { AddOutputLine(std::move(text), ConsoleLevel::Echo); }
    // Every line gone, the totals 0.
    void ClearOutput();
    // Measures every line again and recounts the totals (after the output
    // width changed).
    void RemeasureOutput();
    // Newest first.
    const std::deque<ConsoleOutputLine>& Output() const { return m_output; }
    std::int64_t TotalRows() const { return m_totalRows; }
    std::int64_t TotalHeight() const { return m_totalHeight; }
    std::uint64_t TotalText() const { return m_totalText; }

    // --- Scrolling: rows the view is moved up from the newest line ---
    std::int32_t Scroll() const { return m_scroll; }
    std::int32_t VisibleRows() const {
        return m_visibleRowsKnown ? m_visibleRows : MeasureVisibleRows();
    }
    // Between 0 and the oldest line at the top of the view (or the newest at
    // the bottom, when there are fewer rows than the view shows).
    void SetScroll(std::int64_t rows) {
        const std::int64_t most = m_totalRows - VisibleRows();
        const auto scroll =
            static_cast<std::int32_t>(std::min(std::max<std::int64_t>(rows, 0), most));
        if (scroll == m_scroll) return;
        m_scroll = scroll;
        OnScrollChanged();
    }
    void ScrollBy(std::int64_t rows) { SetScroll(static_cast<std::int64_t>(m_scroll) + rows); }
    // The newest output at the bottom (Ctrl+Page Down).
    void ScrollToNewest();

    // --- Clipboard ---
    // All output, oldest first, without markup tags.
    void CopyOutputToClipboard();
    // One line goes in at the cursor; several are queued from "Clipboard".
    void PasteFromClipboard();

    // --- History ---
    // Where the history is kept; LoadHistory reads it.
    void SetHistoryFile(FilePath folder, std::string fileName);
    void LoadHistory(const FilePath& folder, std::string_view fileName);
    ConsoleHistory& History() { return m_history; }
    ConsoleInputLine& InputLine() { return m_inputLine; }
    const ConsoleInputLine& InputLine() const { return m_inputLine; }

    bool IsOpen() const { return m_open; }
    bool IsWinter() const { return m_winter; }
    // January, November and December (1 to 12).
    static bool IsWinterMonth(std::int32_t month);

    // --- Snow: made by the first snow draw after an open, gone at close ---
    ConsoleSnow* Snow() const { return m_snow.get(); }
    // The snow effect, made now when there is none.
    ConsoleSnow& MakeSnow();
    void DestroySnow();

    // The frame clock's milliseconds (the test clock when one is set).
    std::uint64_t NowMs() const { return m_nowMs(); }

    // Seams for tests; the clock and the clipboard outlive the console.
    void SetClock(NowMsSource nowMs) { m_nowMs = std::move(nowMs); }
    void SetWinter(bool winter) { m_winter = winter; }
    void SetClipboard(ConsoleClipboard& clipboard) { m_clipboard = &clipboard; }
    ConsoleClipboard& Clipboard() const { return *m_clipboard; }
    // Empty: the product data folder's "ConsoleScripts".
    void SetScriptFolder(FilePath folder) { m_scriptFolder = std::move(folder); }
    FilePath ScriptFolder() const;

protected:
    // Called by the subclass whenever one of the view's heights may have
    // changed (a layout, a new font): scrolling asks for them once after it
    // rather than three calls a scroll.
    void ViewChanged() { m_visibleRowsKnown = false; }

private:
    std::int32_t MeasureVisibleRows() const;
    void PrintV(ConsoleLevel level, const char* format, std::va_list args);
    void PrintUnknown(const char* message, std::string_view name, std::string_view source,
                      std::int32_t lineNumber);
    void Pause(std::string_view text);
    // Whether that many more lines, of that many bytes in all, fit in the queue.
    bool QueueHasRoom(std::size_t lines, std::uint64_t bytes) const;
    void RemoveOldestOutput();

    bool m_open = false;
    NamedFunctionMap m_commands;
    Fallback m_fallback;
    std::deque<ConsoleOutputLine> m_output;
    std::int32_t m_scroll = 0;
    mutable std::int32_t m_visibleRows = 0;
    mutable bool m_visibleRowsKnown = false;
    std::int64_t m_totalRows = 0;
    std::int64_t m_totalHeight = 0;
    std::uint64_t m_totalText = 0;
    std::deque<ConsoleQueueEntry> m_queue;
    std::uint64_t m_queuedBytes = 0;
    // Set once a full queue has dropped a line and said so.
    bool m_queueFullReported = false;
    std::uint64_t m_pauseDeadlineMs = 0;
    // The folder, inside the script folder, of the last script opened by the
    // path its include line named.
    std::string m_includeFolder;
    ConsoleHistory m_history;
    ConsoleInputLine m_inputLine;
    FilePath m_historyFolder;
    std::string m_historyFileName;
    std::unique_ptr<ConsoleSnow> m_snow;
    bool m_winter = false;
    NowMsSource m_nowMs;
    ConsoleClipboard* m_clipboard;
    FilePath m_scriptFolder;
};

}  // namespace mrth
