// The text side of call stacks: name simplification, source paths and the
// report layout. Pure functions, no symbol lookups.

#include <cstdio>

#include "core/CallStack.h"

namespace mrth {
namespace {

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One row of the table below. Rows are tried in order and the first folder found anywhere in the
// path wins, so the eastl row must stay ahead of the broader folder it lies in. Matching is
// case-sensitive.
struct LibraryFolder {
    std::string_view folder;
    std::string_view shownAs;
};

// Third-party and compiler library folders, shown relative to the library.
constexpr LibraryFolder LibraryFolders[] = {
    {"devplatform/3rdpartylibs/cpp/eastl/include/eastl/", "eastl/"},
    {"devplatform/3rdpartylibs/cpp/", ""},
    {"/vc/include/", ""},
    {"/vctools/crt/", ""},
    {"/vc/tools", ""},
    {"/VC/Tools", ""},
};

// Measures from lineStart because text holds the whole report; a line already at the width or
// beyond is left as it is.
void PadLine(std::string& text, std::size_t lineStart) {
    const std::size_t used = text.size() - lineStart;
    if (used < CallStack::LineWidth) text.append(CallStack::LineWidth - used, '-');
}

}  // namespace

std::string CallStack::SimplifySymbolName(std::string name) {
    if (name.size() < 2 || name.find("::") == std::string::npos) return name;
    // A leading return type ends at the first blank. Only a blank before the
    // name's own parameter or template list counts: demangled names carry
    // parameter lists, whose blanks (", ", " const") are no return type.
    const std::size_t blank = name.find(' ');
    const std::size_t lists = name.find_first_of("(<");
    // q is where the qualified name starts. In "void a::B::Run(int)" the blank at 4 comes before
    // the list at 14, so q is 5; in "a::Run(int, int)" the blank at 11 comes after the list at 6,
    // so q is 0. With no list at all, lists is npos and any blank counts.
    const std::size_t q = blank == std::string::npos || blank > lists ? 0 : blank + 1;
    std::size_t chosen = std::string::npos;
    std::size_t last = std::string::npos;
    for (std::size_t pos = name.find("::", q); pos != std::string::npos;
         pos = name.find("::", pos + 2)) {
        last = pos;
        // The leading scope ends before the first part that starts with a capital:
        // "mrth::Foo::Run" gives "mrth". If no part does, the last "::" found is used.
        if (pos + 2 < name.size() && name[pos + 2] >= 'A' && name[pos + 2] <= 'Z') {
            chosen = pos;
            break;
        }
    }
    if (chosen == std::string::npos) chosen = last;
    // chosen equals q when the name starts with "::"; the scope is then empty and there is nothing
    // to drop.
    if (chosen == std::string::npos || chosen == q) return name;
    const std::string needle = name.substr(q, chosen - q) + "::";
    // Only whole scopes: "a::" inside "ba::" is another name.
    std::size_t from = q + 1;
    // Starting past q keeps the leading scope itself. In "mrth::Foo::Run(mrth::Bar)" the first hit
    // is at 15, inside the parameter list.
    for (std::size_t pos = name.find(needle, from); pos != std::string::npos;
         pos = name.find(needle, from)) {
        if (IsIdentifierChar(name[pos - 1])) {
            from = pos + 1;
            continue;
        }
        name.erase(pos, needle.size());
        from = pos;
    }
    return name;
}

std::string CallStack::ShortenSourcePath(std::string_view path, std::string_view buildRoot) {
    std::string shortened(path);
    // Both path and root get forward slashes, so the prefix comparison and the folder table work
    // for either style.
    for (char& c : shortened) {
        if (c == '\\') c = '/';
    }
    std::string root(buildRoot);
    for (char& c : root) {
        if (c == '\\') c = '/';
    }
    while (!root.empty() && root.back() == '/') root.pop_back();
    // The root must end at a path boundary: with root "/src/app", "/src/app/x.cpp" becomes "x.cpp"
    // while "/src/apple/x.cpp" stays whole.
    if (!root.empty() && shortened.compare(0, root.size(), root) == 0 &&
        (shortened.size() == root.size() || shortened[root.size()] == '/')) {
        shortened.erase(0, root.size());
        if (!shortened.empty() && shortened.front() == '/') shortened.erase(0, 1);
    }
    for (const LibraryFolder& library : LibraryFolders) {
        const std::size_t at = shortened.find(library.folder);
        if (at == std::string::npos) continue;
        std::string_view rest = std::string_view(shortened).substr(at + library.folder.size());
        // Some table folders have no trailing slash: "C:/VC/Tools/lib/a.h" leaves "/lib/a.h",
        // shown as "<lib/a.h>".
        if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        std::string shown = "<";
        shown += library.shownAs;
        shown += rest;
        shown += '>';
        return shown;
    }
    return shortened;
}

std::string CallStack::ShortenSourcePath(std::string_view path) {
    return ShortenSourcePath(path, MRTH_BUILD_ROOT);
}

std::string CallStack::FormatFrames(const std::vector<CallStackFrame>& frames,
                                    std::uint64_t threadId, const char* threadName,
                                    std::uint64_t mainFunctionOffset) {
    std::string text;
    // An estimate of 96 characters a line, plus header and footer; longer text still grows the
    // string.
    text.reserve((frames.size() + 2) * 96);
    char line[64 + CallStackFrame::SymbolNameChars + CallStackFrame::SourceFileChars];
    std::snprintf(line, sizeof line, ",-- callstack (Thread: %lu %s) (Main function: %llX) --",
                  static_cast<unsigned long>(threadId),
                  threadName != nullptr ? threadName : "(null)",
                  static_cast<unsigned long long>(mainFunctionOffset));
    // snprintf cuts an overlong thread name and still terminates, so the header is appended as a C
    // string and not by the returned length.
    text += line;
    PadLine(text, 0);
    text += '\n';
    for (const CallStackFrame& frame : frames) {
        // Only numbers go through the line buffer from here on, so the returned length always
        // fits. File and symbol names are appended directly.
        int used = std::snprintf(line, sizeof line, "| %012llX",
                                 static_cast<unsigned long long>(frame.address));
        text.append(line, static_cast<std::size_t>(used));
        if (frame.sourceFile[0] != '\0') {
            text += ", ";
            text += frame.sourceFile;
            if (frame.line != 0) {
                used = std::snprintf(line, sizeof line, "(%u)", frame.line);
                text.append(line, static_cast<std::size_t>(used));
            }
        }
        if (frame.symbolName[0] != '\0') {
            text += ": ";
            text += frame.symbolName;
        }
        // The distance into the function, in decimal: address 0x1250 with symbolStart 0x1200
        // prints " + 80". The second test keeps the unsigned subtraction from wrapping.
        if (frame.symbolStart != 0 && frame.symbolStart < frame.address) {
            used =
                std::snprintf(line, sizeof line, " + %llu",
                              static_cast<unsigned long long>(frame.address - frame.symbolStart));
            text.append(line, static_cast<std::size_t>(used));
        }
        text += '\n';
    }
    // The footer is padded from its own start, and the text ends without a newline.
    const std::size_t footerStart = text.size();
    text += '`';
    PadLine(text, footerStart);
    return text;
}

}  // namespace mrth
