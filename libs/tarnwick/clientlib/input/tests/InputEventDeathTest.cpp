// An event of no known kind stops the program.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/Report.h"
#include "tarnwick/clientlib/input/InputEvent.h"
#include "tarnwick/clientlib/input/tests/RecordingListener.h"

namespace mrth::tarnwick::input {
namespace {

using test::RecordingListener;

// Checks that dispatching an event of kind -1 or 12 ends the process with a message naming that
// kind. The hook prints the message to stderr, where the death test looks for it.
void PrintFatal(const char* message, int, const char*) {
    std::fprintf(stderr, "%s\n", message);
}

TEST(InputEventDeathTest, UnknownKindIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordingListener listener;
    for (const std::int32_t kind : {-1, 12}) {
        SCOPED_TRACE(kind);
        const InputEvent event{kind, 0, 0, 0, 0, 0};
        // The hook is installed inside the statement, so only the dying child process gets it.
        EXPECT_DEATH(
            {
                SetFatalErrorHook(PrintFatal);
                static_cast<void>(event.dispatch(listener));
            },
            "IllegalStateException: m_type " + std::to_string(kind));
    }
}

}  // namespace
}  // namespace mrth::tarnwick::input
