// The console's readers of outside text. The first byte selects:
//   0  a history file: loaded, browsed both ways, saved and loaded again;
//   1  a console script: included from the script folder and run line by
//      line (pauses, nested includes, unknown names, the fallback);
//   2  command lines: parsed, split and executed, a line per LF.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/ConsoleText.h"
#include "consoletest/BareConsole.h"
#include "testsupport/TempDir.h"

namespace {

using mrth::test::BareConsole;

// One folder for the whole run, removed at exit.
const mrth::test::TempDir& Folder() {
    // A function-local static is initialised once, on the first call, and in the order written.
    // The preference for a memory-backed folder therefore takes effect before the folder itself is
    // made. Swapping the two declarations would make the folder too early.
    static const bool memoryBacked = [] {
        mrth::test::TempDir::PreferMemoryBacked();
        return true;
    }();
    static const mrth::test::TempDir folder;
    // Reads the flag, which exists just for its initialiser, so that it does not count as unused.
    static_cast<void>(memoryBacked);
    return folder;
}

// Truncates because the runs share one folder: a short input must not keep the tail of a longer
// one before it. The stream closes on return, so the bytes are on file when the caller loads them.
void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AddCommands(BareConsole& console) {
    // The closure holds the console by reference, so the console must outlive its own table entry.
    // The argument goes through "%s" because fuzzed text may hold a "%".
    console.Commands().FindOrInsert("echo").function = [&console](const auto& arguments) {
        for (const std::string& argument : arguments) console.PrintReply("%s", argument.c_str());
    };
    (void)console.Commands().FindOrInsert("empty");
}

void History(std::string_view bytes) {
    const std::string folder = Folder() / "history";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/h.txt", bytes);
    BareConsole console;
    console.LoadHistory(mrth::FilePath(folder), "h.txt");
    mrth::ConsoleInputLine& line = console.InputLine();
    // Browsing runs past both ends for short files, and the edit in between changes a line that
    // came from the history.
    for (int i = 0; i < 4; ++i) console.History().Older(line);
    line.InsertChar('a');
    console.History().Newer(line);
    console.History().Older(line);
    for (int i = 0; i < 6; ++i) console.History().Newer(line);
    console.History().Save(20, mrth::FilePath(folder), "saved.txt");
    console.LoadHistory(mrth::FilePath(folder), "saved.txt");
}

void Script(std::string_view bytes) {
    const std::string folder = Folder() / "scripts";
    std::filesystem::create_directories(folder + "/sub");
    WriteFile(folder + "/sub/s.txt", bytes);
    WriteFile(folder + "/inner.txt", "echo inner\npause 1\n");
    BareConsole console;
    console.SetScriptFolder(mrth::FilePath(folder));
    AddCommands(console);
    console.IncludeFile("sub/s.txt");
    // Every queued line and every pause runs out.
    for (int i = 0; i < 1024 && !console.Queue().empty(); ++i) {
        // The clock jumps a minute per turn instead of waiting. The limit of 1024 turns ends a
        // script that keeps including itself.
        console.nowMs += 60'000;
        console.Update();
        // Unknown names first meet a console without a fallback, and after 513 updates one with
        // it.
        if (i == 512) console.SetFallback([](const std::string&) {});
    }
}

void Lines(std::string_view bytes) {
    BareConsole console;
    AddCommands(console);
    std::string name;
    std::string remainder;
    mrth::DevConsole::Arguments arguments;
    for (const std::string_view line : mrth::SplitConsoleLines(bytes)) {
        (void)console.ParseLine(line, name, remainder, arguments);
        (void)mrth::SplitArguments(line, " \t,");
        console.ExecuteLine(line, "fuzz", 1);
        console.QueueLine(line);
        console.Update();
    }
    console.SetFallback([](const std::string&) {});
    // The whole input as a single line, LFs and NULs included.
    console.ExecuteLine(bytes, {}, -1);
    console.CopyOutputToClipboard();
    // Replaces what the copy just left, so the paste takes the raw input.
    console.clipboard.text.assign(bytes);
    console.PasteFromClipboard();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The selector byte is read below, so an empty input has to leave first.
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0]) {
        case 0:
            History(bytes);
            break;
        case 1:
            Script(bytes);
            break;
        case 2:
            Lines(bytes);
            break;
        default:
            break;
    }
    return 0;
}
