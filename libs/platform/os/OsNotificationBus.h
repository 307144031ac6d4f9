#pragma once
// The desktop notification service (org.freedesktop.Notifications) on the
// session D-Bus.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mrth::os {

// One Notify call. Every text must be valid UTF-8 (the bus refuses the
// call otherwise).
struct DesktopNotification {
    std::string appName;
    std::string summary;
    std::string body;                   // plain text; escaped for services that read markup
    std::vector<std::string> actions;   // key, label, key, label, …
    std::string imagePath;              // "image-path" hint when not empty
    std::string soundFile;              // "sound-file" hint when not empty
    bool suppressSound = false;         // "suppress-sound" hint when set
    std::string desktopEntry;           // "desktop-entry" hint when not empty
    std::int32_t expireTimeoutMs = -1;  // -1: the service decides
};

// Receives the service's signals, on the thread that runs DispatchSignals.
class NotificationEvents {
public:
    virtual ~NotificationEvents() = default;
    virtual void OnActionInvoked(std::uint32_t id, const std::string& actionKey) = 0;
    virtual void OnClosed(std::uint32_t id, std::uint32_t reason) = 0;
};

// A connection to the session bus. Any thread may call (calls are
// serialised); one thread runs DispatchSignals, which delivers the signals of
// the service that answered the calls.
class NotificationBus {
public:
    virtual ~NotificationBus() = default;

    // True while the connection is open.
    [[nodiscard]] virtual bool Connected() = 0;
    // True when some client owns org.freedesktop.Notifications.
    [[nodiscard]] virtual bool ServicePresent() = 0;
    // Shows a notification; id is the service's id for it.
    [[nodiscard]] virtual bool Notify(const DesktopNotification& notification,
                                      std::uint32_t& id) = 0;
    // CloseNotification; false when the service refused (for example, an unknown id).
    [[nodiscard]] virtual bool Close(std::uint32_t id) = 0;

    // Waits for signals or InterruptDispatch and delivers the signals that
    // arrived to the events. Returns false once the connection is lost.
    [[nodiscard]] virtual bool DispatchSignals() = 0;
    // Makes a waiting (or the next) DispatchSignals return; any thread.
    virtual void InterruptDispatch() = 0;
};

// Connects to the session bus named by DBUS_SESSION_BUS_ADDRESS (else
// $XDG_RUNTIME_DIR/bus), read at every call. Null when no bus can be reached.
// The events must outlive the bus.
std::unique_ptr<NotificationBus> ConnectNotificationBus(NotificationEvents& events);

}  // namespace mrth::os
