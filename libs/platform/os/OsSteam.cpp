/*
 * Keeps a callback's registered flag, id and owner pointer in step with the registration table
 * that an implementation supplies through AddRegistration and RemoveRegistration.
 */
#include "platform/os/OsSteam.h"

namespace mrth::os {

SteamCallback::~SteamCallback() {
    if (IsRegistered() && m_registeredWith != nullptr) m_registeredWith->UnregisterCallback(*this);
}

void SteamCallback::Run(const void* param, bool, std::uint64_t) {
    Run(param);
}

void SteamApi::RegisterCallback(SteamCallback& callback, std::int32_t id) {
    if (callback.IsRegistered() && callback.m_registeredWith != nullptr) {
        // Leaving the old table first keeps a callback from being listed twice, even when it
        // registers again with the same implementation.
        callback.m_registeredWith->UnregisterCallback(callback);
    }
    callback.m_callbackId = id;
    callback.m_flags |= SteamCallback::RegisteredFlag;
    callback.m_registeredWith = this;
    AddRegistration(callback);
}

void SteamApi::UnregisterCallback(SteamCallback& callback) {
    if (!callback.IsRegistered() || callback.m_registeredWith != this) return;
    RemoveRegistration(callback);
    Detach(callback);
}

void SteamApi::Detach(SteamCallback& callback) {
    callback.m_flags &= static_cast<std::uint8_t>(~SteamCallback::RegisteredFlag);
    callback.m_registeredWith = nullptr;
}

}  // namespace mrth::os
