#include "fakenotify/FakeNotificationService.h"

#include <dbus/dbus.h>

namespace mrth::test {
namespace {

constexpr const char* Name = "org.freedesktop.Notifications";
constexpr const char* Path = "/org/freedesktop/Notifications";
constexpr const char* Interface = "org.freedesktop.Notifications";

std::string ReadString(DBusMessageIter& iter) {
    const char* text = "";
    if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
        dbus_message_iter_get_basic(&iter, &text);
    }
    dbus_message_iter_next(&iter);
    return text;
}

template <typename T>
T ReadBasic(DBusMessageIter& iter, int type) {
    T value{};
    if (dbus_message_iter_get_arg_type(&iter) == type) dbus_message_iter_get_basic(&iter, &value);
    dbus_message_iter_next(&iter);
    return value;
}

bool ReadNotify(DBusMessage* message, ReceivedNotification& out) {
    if (!dbus_message_has_signature(message, "susssasa{sv}i")) return false;
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    out.appName = ReadString(args);
    out.replacesId = ReadBasic<dbus_uint32_t>(args, DBUS_TYPE_UINT32);
    out.icon = ReadString(args);
    out.summary = ReadString(args);
    out.body = ReadString(args);

    DBusMessageIter actions;
    dbus_message_iter_recurse(&args, &actions);
    while (dbus_message_iter_get_arg_type(&actions) == DBUS_TYPE_STRING) {
        out.actions.push_back(ReadString(actions));
    }
    dbus_message_iter_next(&args);

    DBusMessageIter hints;
    dbus_message_iter_recurse(&args, &hints);
    while (dbus_message_iter_get_arg_type(&hints) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        DBusMessageIter variant;
        dbus_message_iter_recurse(&hints, &entry);
        const std::string key = ReadString(entry);
        dbus_message_iter_recurse(&entry, &variant);
        switch (dbus_message_iter_get_arg_type(&variant)) {
            case DBUS_TYPE_STRING:
                out.hints[key] = ReadString(variant);
                break;
            case DBUS_TYPE_BOOLEAN:
                out.hints[key] =
                    ReadBasic<dbus_bool_t>(variant, DBUS_TYPE_BOOLEAN) ? "true" : "false";
                break;
            default:
                out.hints[key] = "?";
                break;
        }
        dbus_message_iter_next(&hints);
    }
    dbus_message_iter_next(&args);
    out.expireTimeout = ReadBasic<dbus_int32_t>(args, DBUS_TYPE_INT32);
    return true;
}

void Reply(DBusConnection* connection, DBusMessage* reply) {
    if (reply == nullptr) return;
    dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
}

}  // namespace

struct FakeNotificationService::Connection {
    DBusConnection* bus = nullptr;
    ~Connection() {
        if (bus == nullptr) return;
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};

std::unique_ptr<FakeNotificationService> FakeNotificationService::Start(const std::string& address,
                                                                        Options options,
                                                                        std::string& error) {
    dbus_threads_init_default();
    DBusError busError;
    dbus_error_init(&busError);
    auto connection = std::make_unique<Connection>();
    connection->bus = dbus_connection_open_private(address.c_str(), &busError);
    bool ok = connection->bus != nullptr;
    if (ok) dbus_connection_set_exit_on_disconnect(connection->bus, FALSE);
    ok = ok && dbus_bus_register(connection->bus, &busError);
    ok = ok && dbus_bus_request_name(connection->bus, Name, DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                     &busError) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    if (!ok) {
        error = "cannot serve ";
        error += Name;
        error += ": ";
        error += dbus_error_is_set(&busError) ? busError.message : "name taken";
        dbus_error_free(&busError);
        return nullptr;
    }
    return std::unique_ptr<FakeNotificationService>(
        new FakeNotificationService(std::move(options), std::move(connection)));
}

FakeNotificationService::FakeNotificationService(Options options,
                                                 std::unique_ptr<Connection> connection)
    : m_options(std::move(options)),
      m_connection(std::move(connection)),
      m_nextId(m_options.firstId) {
    m_thread = std::thread([this] { Serve(); });
}

FakeNotificationService::~FakeNotificationService() {
    {
        const std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_thread.join();
}

std::vector<ReceivedNotification> FakeNotificationService::WaitForNotifications(
    std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, timeout, [&] { return m_notifications.size() >= count; });
    return m_notifications;
}

std::vector<std::uint32_t> FakeNotificationService::WaitForCloseRequests(
    std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, timeout, [&] { return m_closeRequests.size() >= count; });
    return m_closeRequests;
}

void FakeNotificationService::EmitActionInvoked(std::uint32_t id, const std::string& actionKey) {
    const std::lock_guard lock(m_lock);
    m_pendingSignals.push_back(Signal{false, id, actionKey, 0});
}

void FakeNotificationService::EmitClosed(std::uint32_t id, std::uint32_t reason) {
    const std::lock_guard lock(m_lock);
    m_pendingSignals.push_back(Signal{true, id, {}, reason});
}

void FakeNotificationService::Serve() {
    constexpr int PollMilliseconds = 10;
    for (;;) {
        std::vector<Signal> signals;
        {
            const std::lock_guard lock(m_lock);
            if (m_stop) return;
            signals.swap(m_pendingSignals);
        }
        for (const Signal& signal : signals) Send(signal);
        if (!dbus_connection_read_write(m_connection->bus, PollMilliseconds)) return;
        while (DBusMessage* message = dbus_connection_pop_message(m_connection->bus)) {
            Handle(message);
            dbus_message_unref(message);
        }
        dbus_connection_flush(m_connection->bus);
    }
}

void FakeNotificationService::Handle(DBusMessage* message) {
    DBusConnection* bus = m_connection->bus;
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;

    if (dbus_message_is_method_call(message, Interface, "Notify")) {
        ReceivedNotification notification;
        if (!ReadNotify(message, notification)) {
            Reply(bus, dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "bad Notify"));
            return;
        }
        notification.id = notification.replacesId != 0 ? notification.replacesId : m_nextId++;
        const char* caller = dbus_message_get_sender(message);
        m_open[notification.id] = caller != nullptr ? caller : "";
        DBusMessage* reply = dbus_message_new_method_return(message);
        const dbus_uint32_t id = notification.id;
        dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        Reply(bus, reply);
        if (m_options.onNotification) m_options.onNotification(notification);
        const std::lock_guard lock(m_lock);
        m_notifications.push_back(std::move(notification));
        m_changed.notify_all();
    } else if (dbus_message_is_method_call(message, Interface, "CloseNotification")) {
        dbus_uint32_t id = 0;
        if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID) ||
            m_open.count(id) == 0) {
            Reply(bus, dbus_message_new_error(message, "org.freedesktop.Notifications.Error",
                                              "no such notification"));
        } else {
            Reply(bus, dbus_message_new_method_return(message));
            Send(Signal{true, id, {}, 3});
        }
        const std::lock_guard lock(m_lock);
        m_closeRequests.push_back(id);
        m_changed.notify_all();
    } else if (dbus_message_is_method_call(message, Interface, "GetCapabilities")) {
        std::vector<const char*> capabilities = {"actions", "body"};
        if (m_options.bodyMarkup) capabilities.push_back("body-markup");
        const char** list = capabilities.data();
        DBusMessage* reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list,
                                 static_cast<int>(capabilities.size()), DBUS_TYPE_INVALID);
        Reply(bus, reply);
    } else if (dbus_message_is_method_call(message, Interface, "GetServerInformation")) {
        const char* name = "fakenotify";
        const char* vendor = "mrth";
        const char* version = "1";
        const char* specVersion = "1.2";
        DBusMessage* reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &vendor,
                                 DBUS_TYPE_STRING, &version, DBUS_TYPE_STRING, &specVersion,
                                 DBUS_TYPE_INVALID);
        Reply(bus, reply);
    } else {
        Reply(bus, dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "unknown method"));
    }
}

void FakeNotificationService::Send(const Signal& signal) {
    DBusMessage* message = dbus_message_new_signal(
        Path, Interface, signal.closed ? "NotificationClosed" : "ActionInvoked");
    if (message == nullptr) return;
    const dbus_uint32_t id = signal.id;
    if (signal.closed) {
        const dbus_uint32_t reason = signal.reason;
        dbus_message_append_args(message, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32, &reason,
                                 DBUS_TYPE_INVALID);
    } else {
        const char* key = signal.actionKey.c_str();
        dbus_message_append_args(message, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &key,
                                 DBUS_TYPE_INVALID);
    }
    const auto shown = m_open.find(signal.id);
    if (m_options.signalsToCaller && shown != m_open.end() && !shown->second.empty()) {
        dbus_message_set_destination(message, shown->second.c_str());
    }
    if (signal.closed && shown != m_open.end()) m_open.erase(shown);
    dbus_connection_send(m_connection->bus, message, nullptr);
    dbus_message_unref(message);
}

bool FakeNotificationService::ForgeClosed(const std::string& address, std::uint32_t id,
                                          std::uint32_t reason) {
    Connection connection;
    connection.bus = dbus_connection_open_private(address.c_str(), nullptr);
    if (connection.bus == nullptr) return false;
    dbus_connection_set_exit_on_disconnect(connection.bus, FALSE);
    if (!dbus_bus_register(connection.bus, nullptr)) return false;
    DBusMessage* list = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "ListNames");
    DBusMessage* names =
        dbus_connection_send_with_reply_and_block(connection.bus, list, 5000, nullptr);
    dbus_message_unref(list);
    if (names == nullptr) return false;
    char** all = nullptr;
    int count = 0;
    const bool listed = dbus_message_get_args(names, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                              &all, &count, DBUS_TYPE_INVALID);
    dbus_message_unref(names);
    if (!listed) return false;
    const std::string self = dbus_bus_get_unique_name(connection.bus);
    for (int i = 0; i < count; ++i) {
        if (all[i][0] != ':' || self == all[i]) continue;
        DBusMessage* forged = dbus_message_new_signal(Path, Interface, "NotificationClosed");
        const dbus_uint32_t forgedId = id;
        const dbus_uint32_t forgedReason = reason;
        dbus_message_append_args(forged, DBUS_TYPE_UINT32, &forgedId, DBUS_TYPE_UINT32,
                                 &forgedReason, DBUS_TYPE_INVALID);
        dbus_message_set_destination(forged, all[i]);
        dbus_connection_send(connection.bus, forged, nullptr);
        dbus_message_unref(forged);
    }
    dbus_free_string_array(all);
    // A round trip through the bus: the forged signals are on their way
    // before anything sent after this returns.
    DBusMessage* ping = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "GetId");
    DBusMessage* pong =
        dbus_connection_send_with_reply_and_block(connection.bus, ping, 5000, nullptr);
    dbus_message_unref(ping);
    if (pong == nullptr) return false;
    dbus_message_unref(pong);
    return true;
}

}  // namespace mrth::test
