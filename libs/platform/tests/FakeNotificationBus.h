#pragma once
// An in-process notification bus for the manager's tests: records every call,
// answers as told, and lets the test deliver the service's signals itself.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ToastManager.h"
#include "platform/os/OsNotificationBus.h"

namespace mrth::test {

// The application name and id the toast tests register.
constexpr const char* AppName = "VethraClient";
constexpr const char* AppId = "com.morvith.vethraclient";

struct FakeBusState {
    std::mutex lock;
    std::condition_variable wake;
    bool reachable = true;  // the factory connects
    bool connected = true;
    bool servicePresent = true;
    bool refuseNotify = false;
    bool refuseClose = false;
    std::uint32_t nextId = 100;
    int connections = 0;
    std::vector<os::DesktopNotification> shown;
    std::vector<std::uint32_t> closeRequests;
    os::NotificationEvents* events = nullptr;  // of the latest connection
};

class FakeNotificationBus final : public os::NotificationBus {
public:
    explicit FakeNotificationBus(std::shared_ptr<FakeBusState> state) : m_state(std::move(state)) {}

    // A factory for ToastManager that connects to the state's fake bus.
    static ToastManager::BusFactory Factory(std::shared_ptr<FakeBusState> state) {
        return [state](os::NotificationEvents& events) -> std::unique_ptr<os::NotificationBus> {
            const std::lock_guard lock(state->lock);
            if (!state->reachable) return nullptr;
            state->events = &events;
            state->connected = true;
            ++state->connections;
            return std::make_unique<FakeNotificationBus>(state);
        };
    }

    bool Connected() override {
        const std::lock_guard lock(m_state->lock);
        return m_state->connected;
    }
    bool ServicePresent() override {
        const std::lock_guard lock(m_state->lock);
        return m_state->servicePresent;
    }
    bool Notify(const os::DesktopNotification& notification, std::uint32_t& id) override {
        const std::lock_guard lock(m_state->lock);
        if (m_state->refuseNotify) return false;
        m_state->shown.push_back(notification);
        id = m_state->nextId++;
        return true;
    }
    bool Close(std::uint32_t id) override {
        const std::lock_guard lock(m_state->lock);
        m_state->closeRequests.push_back(id);
        return !m_state->refuseClose;
    }
    bool DispatchSignals() override {
        std::unique_lock lock(m_state->lock);
        m_state->wake.wait(lock, [&] { return m_interrupted || !m_state->connected; });
        m_interrupted = false;
        return m_state->connected;
    }
    void InterruptDispatch() override {
        const std::lock_guard lock(m_state->lock);
        m_interrupted = true;
        m_state->wake.notify_all();
    }

private:
    std::shared_ptr<FakeBusState> m_state;
    bool m_interrupted = false;  // guarded by the state's lock
};

}  // namespace mrth::test
