#pragma once
// Desktop notifications (toasts) through the session bus's notification
// service. One process-wide manager; tests make their own over a fake bus.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/DesktopShortcut.h"
#include "platform/ToastHandler.h"
#include "platform/ToastTemplate.h"
#include "platform/os/OsNotificationBus.h"

namespace mrth {

enum class ToastError : std::int32_t {
    None = 0,
    NotInitialised = 1,
    NoEntryPoints = 2,  // no session bus, or no notification service on it
    ShortcutFailed = 3,
    IdRefused = 4,  // never here: there is no per-process id to refuse
    EmptyIdentity = 5,
    NoHandler = 6,
    ShowFailed = 7,
};

class ToastManager final : private os::NotificationEvents {
public:
    // Connects to the bus; null when there is none.
    using BusFactory =
        std::function<std::unique_ptr<os::NotificationBus>(os::NotificationEvents& events)>;

    // Connects nothing yet; the first operation that needs the bus does.
    explicit ToastManager(BusFactory connect);
    ~ToastManager() override;
    ToastManager(const ToastManager&) = delete;
    ToastManager& operator=(const ToastManager&) = delete;

    // The process's manager over the session bus, made on first use.
    static ToastManager& Instance();

    // The application name (the shortcut's file name and the notifications'
    // sender) and the application id; set once by the application at start.
    void SetApplicationIdentity(std::string name, std::string id);

    [[nodiscard]] bool initialize(ToastError& error);
    [[nodiscard]] bool isInitialized() const;
    // Forgets every toast; their handlers hear nothing more.
    void clear();
    // Closes a shown toast and forgets it; false for an unknown id, or when
    // the service refused (the toast is forgotten all the same).
    [[nodiscard]] bool hideToast(std::int64_t id);
    // The toast's id, or -1 with the reason in error (which may be null).
    // The handler is kept until the toast is forgotten and its closing reported.
    [[nodiscard]] std::int64_t showToast(const ToastTemplate& toast,
                                         std::shared_ptr<ToastHandler> handler, ToastError* error);
    // Closes every shown toast and forgets them.
    void clearToasts();
    // Closes the bus connection and ends its event thread; a later operation
    // that needs the bus connects again. The program's end calls it before
    // the bus library is released.
    void Disconnect();
    [[nodiscard]] ShortcutResult createShortcut();

    // The platform services' notification: initialises the manager when it is
    // not yet, then shows title and message (template 1, no actions) and
    // ignores the outcome.
    void ShowNotification(std::string_view title, std::string_view message);

private:
    struct ShownToast {
        std::shared_ptr<ToastHandler> handler;
        std::uint64_t expiresAtNanoseconds = 0;  // 0: no expiration
        bool listed = true;                      // still shown as far as the callers know
        bool closed = false;                     // the service reported it gone
    };
    // A connection and the thread that reads its signals.
    struct BusLink {
        std::unique_ptr<os::NotificationBus> bus;
        std::thread events;
        std::atomic<bool> stop{false};
    };
    enum class ServiceCheck { Skip, Require };

    void OnActionInvoked(std::uint32_t id, const std::string& actionKey) override;
    void OnClosed(std::uint32_t id, std::uint32_t reason) override;

    // With m_busLock held: a live connection, and the service when asked.
    // May release the lock while a lost connection's thread ends.
    bool EnsureBus(std::unique_lock<std::mutex>& busLock, ServiceCheck check);
    static void RunEvents(BusLink& link);
    static void StopEvents(BusLink& link);
    // Drops a toast the caller hid; one whose closing is still to be reported
    // stays, unlisted, for its handler.
    void Forget(std::uint32_t id, bool closeReportFollows);

    const BusFactory m_connect;

    // Guards m_link; held through every operation, so calls to the service
    // are serialised. The event thread takes it only inside a handler.
    std::mutex m_busLock;
    std::unique_ptr<BusLink> m_link;

    // Guards what follows; the event thread takes it briefly, and never
    // calls a handler with it held.
    mutable std::mutex m_stateLock;
    bool m_initialised = false;
    std::string m_name;
    std::string m_id;
    std::map<std::uint32_t, ShownToast> m_toasts;
};

}  // namespace mrth
