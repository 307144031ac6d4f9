#pragma once
// A stand-in for the desktop's notification service: owns
// org.freedesktop.Notifications on a bus, records every Notify and
// CloseNotification, and sends the service's signals when told to.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DBusMessage;

namespace mrth::test {

struct ReceivedNotification {
    std::uint32_t id = 0;  // the id the service answered with
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    // Text hints as sent, booleans as "true"/"false", other types as "?".
    std::map<std::string, std::string> hints;
    std::int32_t expireTimeout = 0;
};

class FakeNotificationService {
public:
    struct Options {
        std::uint32_t firstId = 1;
        bool bodyMarkup = false;  // announce the "body-markup" capability
        // Signals go to the client that showed the notification (as some
        // services do), or to everyone (as the protocol describes).
        bool signalsToCaller = true;
        // Called on the serving thread for each notification.
        std::function<void(const ReceivedNotification&)> onNotification;
    };

    // Connects to the bus at the address and takes the service's name; null,
    // with the reason in error, on failure.
    static std::unique_ptr<FakeNotificationService> Start(const std::string& address,
                                                          Options options, std::string& error);
    ~FakeNotificationService();
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    // The notifications so far, after waiting (at most timeout) for count of them.
    std::vector<ReceivedNotification> WaitForNotifications(std::size_t count,
                                                           std::chrono::milliseconds timeout);
    // The ids of CloseNotification calls so far, after waiting for count of them.
    std::vector<std::uint32_t> WaitForCloseRequests(std::size_t count,
                                                    std::chrono::milliseconds timeout);

    // Signals, sent by the serving thread in the order asked.
    void EmitActionInvoked(std::uint32_t id, const std::string& actionKey);
    void EmitClosed(std::uint32_t id, std::uint32_t reason);

    // An impostor: from a connection of its own, sends NotificationClosed to
    // every other client on the bus. False when it could not.
    static bool ForgeClosed(const std::string& address, std::uint32_t id, std::uint32_t reason);

private:
    struct Connection;
    struct Signal {
        bool closed;  // NotificationClosed, else ActionInvoked
        std::uint32_t id;
        std::string actionKey;
        std::uint32_t reason;
    };

    FakeNotificationService(Options options, std::unique_ptr<Connection> connection);
    void Serve();
    void Handle(DBusMessage* message);
    void Send(const Signal& signal);

    const Options m_options;
    std::unique_ptr<Connection> m_connection;  // used by the serving thread only
    std::uint32_t m_nextId;
    std::map<std::uint32_t, std::string> m_open;  // id → the client that showed it

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stop = false;
    std::vector<ReceivedNotification> m_notifications;
    std::vector<std::uint32_t> m_closeRequests;
    std::vector<Signal> m_pendingSignals;

    std::thread m_thread;
};

}  // namespace mrth::test
