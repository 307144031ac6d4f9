/*
 * Holds one process-wide pointer whose release store pairs with the acquire load, so a reader sees
 * the installed object fully built.
 */
#include "platform/SignInSteps.h"

#include <atomic>

namespace mrth {

namespace {
std::atomic<SignInSteps*> g_steps{nullptr};
}  // namespace

void InstallSignInSteps(SignInSteps* steps) {
    g_steps.store(steps, std::memory_order_release);
}

SignInSteps* InstalledSignInSteps() {
    return g_steps.load(std::memory_order_acquire);
}

}  // namespace mrth
