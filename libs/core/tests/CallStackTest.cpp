/*
 * Exercises the path from a raw stack capture to readable crash text. CaptureStackBackTrace fills
 * an array of code addresses, CallStack::Resolve turns them into frames with symbol and source,
 * and FormatFrames lays frames out between a header and a footer; CrashReport joins such text to a
 * message. The fault test goes another way: it decodes hand-made signal numbers and codes into a
 * FaultInfo for CrashHandler to describe, so no signal is raised. Two capture helpers give the
 * stack a known pair of innermost frames.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/CallStack.h"
#include "core/CallStackCapture.h"
#include "core/CrashHandler.h"
#include "core/CrashReport.h"
#include "platform/os/OsSignals.h"

namespace mrth {

// Out of line and exported, so the stack names them.
__attribute__((noinline)) int CaptureHere(void** frames, std::uint32_t skip) {
    // The result is held across a fence instead of being returned directly. Work after the call
    // keeps it from becoming a tail call, which would drop this function's own frame from the
    // stack the tests look at.
    const int count = CaptureStackBackTrace(skip, 100, frames);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return count;
}

// Adds a second known frame outside CaptureHere, so a test can check the order of the frames and
// tell skip 0 from skip 1.
__attribute__((noinline)) int CaptureThroughCaller(void** frames, std::uint32_t skip) {
    const int count = CaptureHere(frames, skip);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return count;
}

namespace {

CallStackFrame Frame(std::uint64_t address, const char* file, std::uint32_t line,
                     const char* symbol, std::uint64_t symbolStart) {
    CallStackFrame frame;
    frame.address = address;
    std::strcpy(frame.sourceFile, file);
    frame.line = line;
    std::strcpy(frame.symbolName, symbol);
    frame.symbolStart = symbolStart;
    return frame;
}

TEST(CallStack, FormatsHeaderFramesAndFooter) {
    // The offset is the address minus the symbol's start: 0x1234 - 0x1200 = 0x34, printed in
    // decimal as 52. A line of 0 leaves out the parentheses, and an empty symbol or source drops
    // its part of the row together with the separator.
    const std::vector<CallStackFrame> frames = {
        Frame(0x1234, "client", 0, "mrth::Run()", 0x1200),
        Frame(0xABCDEF, "src/Thing.cpp", 17, "", 0),
        Frame(0x10, "", 0, "mrth::Early()", 0x10),  // start not below the address
        Frame(0x20, "", 0, "", 0),
    };
    const std::string text = CallStack::FormatFrames(frames, 4242, "Logic thread", 0x1A2B);
    const std::string header = ",-- callstack (Thread: 4242 Logic thread) (Main function: 1A2B) --";
    // Dashes fill the header to 79 columns, the same width as the footer's backtick and 78 dashes.
    EXPECT_EQ(text, header + std::string(79 - header.size(), '-') +
                        "\n"
                        "| 000000001234, client: mrth::Run() + 52\n"
                        "| 000000ABCDEF, src/Thing.cpp(17)\n"
                        "| 000000000010: mrth::Early()\n"
                        "| 000000000020\n"
                        "`" +
                        std::string(78, '-'));
}

TEST(CallStack, HeaderOfUnnamedOrLongNamedThreads) {
    // A null name is printed as (null). This header takes 54 characters, so 25 dashes bring it to
    // 79.
    const std::string unnamed = CallStack::FormatFrames({}, 7, nullptr, 0);
    EXPECT_EQ(unnamed.substr(0, unnamed.find('\n')),
              ",-- callstack (Thread: 7 (null)) (Main function: 0) --" + std::string(25, '-'));
    // With 60 letters in place of the six of (null), the header takes 108 characters. Past 79
    // columns it gets no padding, and the name is not cut.
    const std::string name(60, 'n');
    const std::string longer = CallStack::FormatFrames({}, 7, name.c_str(), 0);
    EXPECT_EQ(longer, ",-- callstack (Thread: 7 " + name + ") (Main function: 0) --\n`" +
                          std::string(78, '-'));
}

TEST(CallStack, SimplifiesSymbolNames) {
    struct Case {
        const char* name;
        const char* simplified;
    };
    // The function's own scope stays; what goes is the repeat of its namespace in template
    // arguments and parameters. For a::b::C::f the parameter a::b::C becomes C, so a nested
    // namespace goes as a whole.
    const Case cases[] = {
        {"mrth::Foo::Run(mrth::Bar, mrth::Baz const&)", "mrth::Foo::Run(Bar, Baz const&)"},
        {"void mrth::Run<mrth::Task>(mrth::Task&)", "void mrth::Run<Task>(Task&)"},
        {"free_function(int)", "free_function(int)"},
        {"x", "x"},
        {"std::vector<int>::push_back(int const&)", "std::vector<int>::push_back(int const&)"},
        {"::Global(::Other)", "::Global(::Other)"},
        // Only whole scopes go: "xmrth::" is another name.
        {"mrth::Foo::Run(xmrth::Bar, mrth::Baz)", "mrth::Foo::Run(xmrth::Bar, Baz)"},
        {"a::b::C::f(a::b::C)", "a::b::C::f(C)"},
        {"int* mrth::Pool::Take(mrth::Item, int)", "int* mrth::Pool::Take(Item, int)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallStack::SimplifySymbolName(c.name), c.simplified);
    }
}

TEST(CallStack, ShortensSourcePaths) {
    struct Case {
        const char* path;
        const char* shortened;
    };
    // The root is removed only at a separator, so /build/rootless stays whole while /build/root
    // itself becomes empty. Library paths are cut after 3rdpartylibs/cpp/, or after a vc folder
    // and the folder below it, and come out with forward slashes inside angle brackets. That rule
    // wins even for a path under the root, as the zlib case shows.
    const Case cases[] = {
        {"/build/root/libs/heap/NewCustom.cpp", "libs/heap/NewCustom.cpp"},
        {"/build/root", ""},
        {"/build/rootless/x.cpp", "/build/rootless/x.cpp"},
        {"libs/heap/NewCustom", "libs/heap/NewCustom"},
        {"c:\\build\\devplatform\\3rdpartylibs\\cpp\\eastl\\include\\eastl\\vector.h",
         "<eastl/vector.h>"},
        {"/build/root/devplatform/3rdpartylibs/cpp/zlib/inflate.c", "<zlib/inflate.c>"},
        {"c:/tools/vc/include/xmemory", "<xmemory>"},
        {"c:/x/VC/Tools/MSVC/include/vector", "<MSVC/include/vector>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CallStack::ShortenSourcePath(c.path, "/build/root/"), c.shortened);
    }
    EXPECT_EQ(CallStack::ShortenSourcePath(MRTH_SOURCE_DIR "/libs/core/Clock.cpp"),
              "libs/core/Clock.cpp");
}

TEST(CallStack, CaptureStartsAtTheCallerAndResolvesOurNames) {
    void* frames[100];
    const int count = CaptureThroughCaller(frames, 0);
    // Three frames are the least to expect: the two helpers and this test body.
    ASSERT_GE(count, 3);
    std::uint64_t addresses[100];
    for (int i = 0; i < count; ++i) addresses[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
    CallStack stack;
    stack.Resolve(count, addresses);
    const auto& resolved = stack.Frames();
    ASSERT_GE(resolved.size(), 2u);
    EXPECT_STREQ(resolved[0].symbolName, "mrth::CaptureHere(void**, unsigned int)");
    EXPECT_STREQ(resolved[1].symbolName, "mrth::CaptureThroughCaller(void**, unsigned int)");
    EXPECT_STREQ(resolved[0].sourceFile, "core_crash_text_tests");
    EXPECT_EQ(resolved[0].line, 0u);
    // The captured address follows a call inside the function, so it lies strictly past the
    // function's start.
    EXPECT_LT(resolved[0].symbolStart, resolved[0].address);
    // Cut before main: neither main nor the C library's start-up remain.
    EXPECT_LT(resolved.size(), static_cast<std::size_t>(count));
    for (const CallStackFrame& frame : resolved) EXPECT_STRNE(frame.symbolName, "main");

    // Resolved again from the cache, the same frames.
    CallStack again;
    again.Resolve(count, addresses);
    ASSERT_EQ(again.Frames().size(), resolved.size());
    EXPECT_STREQ(again.Frames()[1].symbolName, resolved[1].symbolName);
    EXPECT_EQ(again.Frames()[1].address, resolved[1].address);

    void* skipped[100];
    ASSERT_GE(CaptureThroughCaller(skipped, 1), 2);
    // Skipping one frame drops the address in CaptureHere. The next is the return into
    // CaptureThroughCaller, equal in both captures because it comes from the same call
    // instruction. The frame of this test would differ, since it calls from two places.
    EXPECT_EQ(skipped[0], frames[1]);
    EXPECT_EQ(CaptureStackBackTrace(0, 4, nullptr), 0);
}

TEST(CrashReport, FatalReportMessageAndText) {
    const std::string file = MRTH_SOURCE_DIR "/libs/heap/NewCustom";
    CrashReport withFile(nullptr, 0, file.c_str(), 105, "pMem - Failed");
    EXPECT_EQ(withFile.Message(), "libs/heap/NewCustom(105): pMem - Failed");
    // Without frames the text is the message alone.
    EXPECT_EQ(withFile.Text(), withFile.Message());

    // Without a file the line number 9 is dropped as well. The %d must survive, which shows that
    // the message is taken as it is and not used as a format.
    CrashReport withoutFile(nullptr, 0, nullptr, 9, "just %d text");
    EXPECT_EQ(withoutFile.Message(), "just %d text");

    void* frames[100];
    const int count = CaptureThroughCaller(frames, 0);
    CrashReport report(frames, count, "message");
    const std::string& text = report.Text();
    EXPECT_EQ(text.rfind("message\n,-- callstack (Thread: ", 0), 0u) << text;
    EXPECT_NE(text.find(": mrth::CaptureHere(void**, unsigned int) + "), std::string::npos) << text;
    // A second call returns the same string object, so the reference taken above still holds.
    EXPECT_EQ(&report.Text(), &text);
}

TEST(CrashHandler, NamesFaults) {
    struct Case {
        int signal;
        int code;
        // These are the error code bits of an x86 page fault, where 0x2 marks a write and 0x10 an
        // instruction fetch. So 0x6 is a write, 0x4 a read, and 0x15 a fetch from a page that may
        // not be executed.
        std::uint64_t errorBits;
        std::uintptr_t address;
        // When set, the stack overflow text replaces the access text, even though the error bits
        // say write.
        bool overflow;
        // Null makes the description fall back to the thread's number, as in Thread-77.
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x6, 0, false, "Logic thread",
         "Logic thread: access violation writing (0x0)"},
        {SIGSEGV, SEGV_ACCERR, 0x4, 0x1000, false, "Main",
         "Main: access violation reading (0x1000)"},
        {SIGSEGV, SEGV_ACCERR, 0x15, 0xdead0, false, "Main",
         "Main: access violation because of data execution prevention (0xdead0)"},
        // A general protection fault (a non-canonical pointer) has no address.
        {SIGSEGV, SI_KERNEL, 0, 0, false, "Main", "Main: access violation at (address unknown)"},
        {SIGSEGV, SEGV_MAPERR, 0x6, 0x7f00, true, "Worker 1", "Worker 1: stack overflow"},
        {SIGSEGV, SEGV_MAPERR, 0x6, 0, false, nullptr, "Thread-77: access violation writing (0x0)"},
        {SIGBUS, BUS_ADRALN, 0, 0, false, "M", "M: datatype Misalignment"},
        {SIGBUS, BUS_ADRERR, 0, 0, false, "M", "M: in-page error"},
        {SIGBUS, BUS_OBJERR, 0, 0, false, "M", "M: unknown"},
        {SIGILL, ILL_PRVOPC, 0, 0, false, "M", "M: private instruction"},
        {SIGILL, ILL_ILLOPN, 0, 0, false, "M", "M: illegal instruction"},
        {SIGFPE, FPE_INTDIV, 0, 0, false, "M", "M: integer divide by zero"},
        {SIGFPE, FPE_INTOVF, 0, 0, false, "M", "M: integer overflow"},
        {SIGFPE, FPE_FLTDIV, 0, 0, false, "M", "M: float divide by zero"},
        {SIGFPE, FPE_FLTOVF, 0, 0, false, "M", "M: float overflow"},
        {SIGFPE, FPE_FLTUND, 0, 0, false, "M", "M: float underflow"},
        {SIGFPE, FPE_FLTRES, 0, 0, false, "M", "M: inexact float result"},
        {SIGFPE, FPE_FLTINV, 0, 0, false, "M", "M: invalid float operation"},
        {SIGFPE, FPE_FLTSUB, 0, 0, false, "M", "M: array bounds exceeded"},
        {SIGTRAP, TRAP_BRKPT, 0, 0, false, "M", "M: breakpoint"},
        {SIGTRAP, SI_KERNEL, 0, 0, false, "M", "M: breakpoint"},
        {SIGTRAP, TRAP_TRACE, 0, 0, false, "M", "M: single step"},
        // Sent by a process (kill, tgkill): no fault, its sender is named.
        {SIGTRAP, SI_USER, 0, 0, false, "M", "M: signal 5 sent by process 4321"},
        {SIGSEGV, SI_USER, 0x6, 0, false, "Main", "Main: signal 11 sent by process 4321"},
        {SIGBUS, SI_TKILL, 0, 0, false, nullptr, "Thread-77: signal 7 sent by process 4321"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        os::FaultInfo fault;
        fault.signal = c.signal;
        fault.code = c.code;
        fault.address = c.address;
        fault.addressKnown = os::FaultAddressKnown(c.signal, c.code);
        // On Linux a signal sent by a process has a code of zero or less (SI_USER is 0, SI_TKILL
        // is -6), while faults raised by the kernel have positive codes. So only the sent ones get
        // a sender here.
        if (c.code <= 0) fault.senderProcess = 4321;
        fault.kind = os::DecodeFaultKind(c.signal, c.code);
        fault.access = os::DecodeFaultAccess(c.signal, c.code, c.errorBits);
        EXPECT_EQ(CrashHandler::DescribeException(fault, c.name, 77, c.overflow), c.text);
    }
    EXPECT_STREQ(CrashHandler::SignalName(SIGABRT), "SIGABRT");
    EXPECT_STREQ(CrashHandler::SignalName(SIGSEGV), "SIGSEGV");
    EXPECT_STREQ(CrashHandler::SignalName(SIGBUS), "Unknown");
}

}  // namespace
}  // namespace mrth
