// Linked into every GL test binary (cmake/Mrth.cmake): a GL call from a
// thread with no GL context current fails the test that made it, and
// outside any test ends the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "rendertest/GlContextCheck.h"

namespace mrth::test {
namespace {

std::atomic<bool> s_running{false};

void FailTheTest(const char* function, std::uint64_t thread) {
    if (s_running.load(std::memory_order_acquire)) {
        ADD_FAILURE() << function << " called on thread " << thread
                      << " with no GL context current";
        return;
    }
    std::fprintf(stderr, "%s called on thread %llu with no GL context current\n", function,
                 static_cast<unsigned long long>(thread));
    std::abort();
}

class RunningListener final : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override { s_running.store(true); }
    void OnTestProgramEnd(const testing::UnitTest&) override { s_running.store(false); }
};

[[maybe_unused]] const bool s_installed = [] {
    InstallGlContextCheck(&FailTheTest);
    testing::UnitTest::GetInstance()->listeners().Append(new RunningListener);
    return true;
}();

}  // namespace
}  // namespace mrth::test
