/*
 * Keeps one process-wide settings value behind a mutex; whole copies go in and out, so no reader
 * sees a half-replaced set.
 */
#include "tarnwick/morvith3/login/SignInSettings.h"

#include <mutex>
#include <utility>

namespace mrth::tarnwick {

namespace {
std::mutex g_signInSettingsLock;
SignInSettings g_signInSettings;
}  // namespace

void SetSignInSettings(SignInSettings settings) {
    const std::lock_guard<std::mutex> lock(g_signInSettingsLock);
    g_signInSettings = std::move(settings);
}

SignInSettings GetSignInSettings() {
    const std::lock_guard<std::mutex> lock(g_signInSettingsLock);
    return g_signInSettings;
}

}  // namespace mrth::tarnwick
