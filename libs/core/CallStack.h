#pragma once
// Resolved call stacks as crash reports and fatal reports print them.
// Symbols come from the loader's exported names (executables link with
// exported symbols), so a frame has a module file but no source line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrth {

struct CallStackFrame {
    static constexpr std::size_t SymbolNameChars = 512;
    static constexpr std::size_t SourceFileChars = 256;

    // After resolution: the return address's offset from its module's base,
    // or the absolute address when no module contains it.
    std::uint64_t address = 0;
    char symbolName[SymbolNameChars] = {};
    char sourceFile[SourceFileChars] = {};
    std::uint32_t line = 0;         // 0: none
    std::uint64_t symbolStart = 0;  // the symbol's offset from the module base; 0: none
};

class CallStack {
public:
    // The header and footer lines are padded with '-' to this width.
    static constexpr std::size_t LineWidth = 79;

    // Fills the stack from captured return addresses (innermost first),
    // reusing and growing the process-wide symbol cache, and cuts it before
    // the program's entry function. Any thread.
    void Resolve(int frameCount, const std::uint64_t* addresses);

    // The call-stack text; the header names the calling thread.
    std::string Format() const;

    const std::vector<CallStackFrame>& Frames() const { return m_frames; }
    std::vector<CallStackFrame>& Frames() { return m_frames; }

    // The text of Format for given frames and thread (pure).
    static std::string FormatFrames(const std::vector<CallStackFrame>& frames,
                                    std::uint64_t threadId, const char* threadName,
                                    std::uint64_t mainFunctionOffset);

    // Drops repetitions of the qualified name's leading scope from parameter
    // and template lists: "mrth::Foo::Run(mrth::Bar)" reads "mrth::Foo::Run(Bar)".
    static std::string SimplifySymbolName(std::string name);

    // Source paths as reports show them: without buildRoot, and third-party
    // library paths as "<library-relative path>".
    static std::string ShortenSourcePath(std::string_view path, std::string_view buildRoot);
    // The same with the source root this program was built from.
    static std::string ShortenSourcePath(std::string_view path);

    // main's offset in its module, as the header shows it; 0 while main has
    // not recorded itself.
    static std::uint64_t MainFunctionOffset();

private:
    std::vector<CallStackFrame> m_frames;
};

}  // namespace mrth
