#include "rendertest/GlContextCheck.h"

#include <atomic>
#include <cstddef>

#include "core/ThreadRecord.h"
#include "hal/render/GlDispatch.h"
#include "platform/os/OsGlContextLayer.h"
#include "rendertest/GlDispatchWrap.h"

namespace mrth::test {
namespace {

std::atomic<GlContextViolationHandler> s_handler{nullptr};
std::atomic<std::uint64_t> s_violations{0};

void Check(render::GlEntry entry) {
    // SDL keeps the current context per thread for every context the
    // device makes; none here means GL has nothing to work on.
    if (os::SdlGlContextLayer().CurrentContext() != nullptr) return;
    s_violations.fetch_add(1, std::memory_order_relaxed);
    if (const GlContextViolationHandler handler = s_handler.load(std::memory_order_acquire)) {
        handler(render::GlEntryName(entry), CurrentThreadId());
    }
}

// Runs with the table just filled, before any call goes through it.
void WrapTable() {
    GlDispatchWrap<&Check>::Install();
}

}  // namespace

void InstallGlContextCheck(GlContextViolationHandler handler) {
    s_handler.store(handler, std::memory_order_release);
    static const bool installed = [] {
        render::SetGlDispatchFilledHook(&WrapTable);
        return true;
    }();
    (void)installed;
}

std::uint64_t GlContextViolationCount() {
    return s_violations.load(std::memory_order_relaxed);
}

}  // namespace mrth::test
