#include "web/ErrorReporter.h"

#include <atomic>

namespace mrth {
namespace {

std::atomic<bool> s_enabled{false};

struct ReporterSetUp {
    ReporterSetUp() { s_enabled.store(true, std::memory_order_release); }
    ~ReporterSetUp() { s_enabled.store(false, std::memory_order_release); }
};
ReporterSetUp s_setUp;

}  // namespace

bool ErrorReporter::IsEnabled() {
    return s_enabled.load(std::memory_order_acquire);
}

void ErrorReporter::Report(const std::string&, const void* const*, int) {
    // No base address is configured yet: nothing is sent.
}

}  // namespace mrth
