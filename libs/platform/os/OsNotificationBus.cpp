/*
 * Shows desktop notifications over the D-Bus session bus and reports what becomes of them.
 * Connecting finds the bus, registers, subscribes to the service's two signals and asks whether
 * bodies are read as markup. Callers then send blocking calls while an event thread loops in
 * DispatchSignals; both use one connection under one mutex. Signals that a call reads while
 * waiting for its reply go to a shared list, and an eventfd wakes the event thread to deliver
 * them. Handlers run on that thread with the mutex released.
 */
#include "platform/os/OsNotificationBus.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace mrth::os {
namespace {

constexpr const char* ServiceName = "org.freedesktop.Notifications";
constexpr const char* ServicePath = "/org/freedesktop/Notifications";
constexpr const char* ServiceInterface = "org.freedesktop.Notifications";
// A hung service must not hold the caller for the bus's 25-second default.
constexpr int CallTimeoutMilliseconds = 5000;

struct ConnectionCloser {
    void operator()(DBusConnection* connection) const {
        // libdbus wants a private connection closed before its last reference goes.
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// dbus_error_init/free in one scope.
class ScopedError {
public:
    ScopedError() { dbus_error_init(&m_error); }
    ~ScopedError() { dbus_error_free(&m_error); }
    ScopedError(const ScopedError&) = delete;
    ScopedError& operator=(const ScopedError&) = delete;
    DBusError* Get() { return &m_error; }

private:
    DBusError m_error;
};

// The session bus address, read each time so that a bus started later (or
// a test's private bus) is found. libdbus would cache it for the process.
std::string SessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute path will do, and below it must lead to an existing socket. With
    // /run/user/1000 the result is unix:path=/run/user/1000/bus.
    if (runtime == nullptr || *runtime != '/') return {};
    const std::string socketPath = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(socketPath.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    // Some characters have a meaning in a bus address, so the path is escaped; a space becomes
    // %20.
    char* escaped = dbus_address_escape_value(socketPath.c_str());
    if (escaped == nullptr) return {};
    std::string result = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return result;
}

Connection OpenBusConnection(const std::string& address) {
    ScopedError error;
    // A private connection is shared with no other libdbus user in the process, which is what
    // allows ConnectionCloser to close it.
    Connection connection(dbus_connection_open_private(address.c_str(), error.Get()));
    if (!connection) return {};
    // Losing the bus must never end the game.
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    // Registering gives the connection its unique name; the bus accepts no other message before
    // that.
    if (!dbus_bus_register(connection.get(), error.Get())) return {};
    return connection;
}

Message NewCall(const char* method) {
    return Message(
        dbus_message_new_method_call(ServiceName, ServicePath, ServiceInterface, method));
}

bool AppendString(DBusMessageIter& iter, const std::string& text) {
    // libdbus warns on stderr and refuses invalid UTF-8; refuse it quietly first.
    if (!dbus_validate_utf8(text.c_str(), nullptr)) return false;
    // For strings libdbus takes the address of the char pointer, not the pointer itself.
    const char* value = text.c_str();
    return dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &value);
}

// Adds one entry to the hints dictionary, a string key with a variant value. The value is passed
// as libdbus wants basic types: a pointer to the data, which for a string is a pointer to the char
// pointer.
bool AppendHint(DBusMessageIter& hints, const char* key, int type, const void* value) {
    // A basic type's code is also its whole signature, so this serves strings and booleans but no
    // containers.
    const char signature[2] = {static_cast<char>(type), '\0'};
    DBusMessageIter entry;
    DBusMessageIter variant;
    if (!dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)) {
        return false;
    }
    bool ok = dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
              dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    if (ok) {
        ok = dbus_message_iter_append_basic(&variant, type, value);
        // Each container that was opened is closed even after a failed append, and the failure is
        // still kept in ok.
        ok = dbus_message_iter_close_container(&entry, &variant) && ok;
    }
    ok = dbus_message_iter_close_container(&hints, &entry) && ok;
    return ok;
}

bool AppendStringHint(DBusMessageIter& hints, const char* key, const std::string& text) {
    if (!dbus_validate_utf8(text.c_str(), nullptr)) return false;
    const char* value = text.c_str();
    return AppendHint(hints, key, DBUS_TYPE_STRING, &value);
}

// Markup bodies read &, < and > as markup; game text must show as written.
std::string EscapeMarkup(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    // A single pass over the source, so the ampersands that begin the inserted entities are not
    // escaped again.
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

// Fills in the arguments in the order the service expects: name, replaced id, icon, summary, body,
// actions, hints, timeout. A false return leaves the message half built, so it must be dropped and
// not sent.
bool BuildNotify(DBusMessage* message, const DesktopNotification& notification, bool bodyMarkup) {
    DBusMessageIter args;
    dbus_message_iter_init_append(message, &args);
    // Zero replaces nothing; the service makes a new notification.
    const dbus_uint32_t replacesId = 0;
    const std::string icon;
    if (!AppendString(args, notification.appName) ||
        !dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replacesId) ||
        !AppendString(args, icon) || !AppendString(args, notification.summary) ||
        !AppendString(args, bodyMarkup ? EscapeMarkup(notification.body) : notification.body)) {
        return false;
    }

    DBusMessageIter actions;
    if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions)) return false;
    bool ok = true;
    // After the first refused string the rest are skipped, but the array is still closed below.
    for (const std::string& action : notification.actions) ok = ok && AppendString(actions, action);
    ok = dbus_message_iter_close_container(&args, &actions) && ok;
    if (!ok) return false;

    DBusMessageIter hints;
    if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints)) return false;
    // Unset hints are left out, not sent as empty strings.
    if (!notification.desktopEntry.empty()) {
        ok = ok && AppendStringHint(hints, "desktop-entry", notification.desktopEntry);
    }
    if (!notification.imagePath.empty()) {
        ok = ok && AppendStringHint(hints, "image-path", notification.imagePath);
    }
    if (!notification.soundFile.empty()) {
        ok = ok && AppendStringHint(hints, "sound-file", notification.soundFile);
    }
    if (notification.suppressSound) {
        // libdbus reads a boolean through the pointer as a 32-bit dbus_bool_t; a C++ bool would be
        // too small.
        const dbus_bool_t yes = TRUE;
        ok = ok && AppendHint(hints, "suppress-sound", DBUS_TYPE_BOOLEAN, &yes);
    }
    ok = dbus_message_iter_close_container(&args, &hints) && ok;
    if (!ok) return false;

    const dbus_int32_t timeout = notification.expireTimeoutMs;
    return dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
}

// Tells the two signals of interest from other traffic, such as the bus's own notice that a name
// was acquired.
bool IsServiceSignal(DBusMessage* message) {
    return dbus_message_is_signal(message, ServiceInterface, "ActionInvoked") ||
           dbus_message_is_signal(message, ServiceInterface, "NotificationClosed");
}

// One connection, used by one thread at a time: a caller for its call, or
// the event thread for reading. Services send their signals to the caller
// of Notify or to everyone; both arrive here.
class DbusNotificationBus final : public NotificationBus {
public:
    // Takes over the connection and wakeFd. busFd still belongs to the connection and is not
    // closed here, and events must outlive this object.
    DbusNotificationBus(NotificationEvents& events, Connection connection, int busFd, int wakeFd)
        : m_events(events), m_connection(std::move(connection)), m_busFd(busFd), m_wakeFd(wakeFd) {
        // Runs in the body, when every member it uses is ready and no other thread knows the
        // object. It can block for the call timeout; without an answer, bodies are sent unescaped.
        m_bodyMarkup = ServiceReadsMarkup();
    }

    ~DbusNotificationBus() override {
        // The event thread must have left DispatchSignals by now: nothing here wakes it or takes
        // the lock.
        m_unread.clear();
        m_connection.reset();
        ::close(m_wakeFd);
    }

    bool Connected() override {
        const std::lock_guard lock(m_io);
        return dbus_connection_get_is_connected(m_connection.get());
    }

    bool ServicePresent() override {
        const std::lock_guard lock(m_io);
        ScopedError error;
        // This waits for the bus's answer and may read signals meanwhile, hence the call below. An
        // error counts as no service.
        const bool owned = dbus_bus_name_has_owner(m_connection.get(), ServiceName, error.Get());
        KeepUnreadSignals();
        return owned;
    }

    bool Notify(const DesktopNotification& notification, std::uint32_t& id) override {
        const Message call = NewCall("Notify");
        // Built before the lock is taken, so only the exchange itself keeps other threads out.
        if (!call || !BuildNotify(call.get(), notification, m_bodyMarkup)) return false;
        const Message reply = CallService(call.get());
        if (!reply) return false;
        ScopedError error;
        dbus_uint32_t replyId = 0;
        // Fails when the reply does not begin with an unsigned id; the caller's id is then left
        // alone.
        if (!dbus_message_get_args(reply.get(), error.Get(), DBUS_TYPE_UINT32, &replyId,
                                   DBUS_TYPE_INVALID)) {
            return false;
        }
        id = replyId;
        return true;
    }

    bool Close(std::uint32_t id) override {
        const Message call = NewCall("CloseNotification");
        const dbus_uint32_t value = id;
        if (!call ||
            !dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID)) {
            return false;
        }
        // An error reply comes back as null from libdbus, so a non-null reply means the service
        // accepted the call.
        return CallService(call.get()) != nullptr;
    }

    // One round for the event thread: wait, collect, deliver. It is meant to be called again until
    // it returns false, which says the bus is gone.
    bool DispatchSignals() override {
        {
            const std::lock_guard lock(m_io);
            if (!dbus_connection_get_is_connected(m_connection.get())) return false;
        }
        // The wait has no timeout and holds no lock, so calls can go on meanwhile; traffic on the
        // bus or a write to wakeFd ends it.
        pollfd fds[2] = {{m_busFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // An interrupted wait leaves both revents at 0 and goes on as a round without news.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[1].revents != 0) {
            // Reading sets the eventfd back to zero, so several wakes before this point cost one
            // round.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }
        std::vector<Message> signals;
        std::string service;
        bool connected = false;
        {
            const std::lock_guard lock(m_io);
            // A timeout of 0 takes what is there without waiting: another thread's call may have
            // read the data between the poll and this lock.
            if (fds[0].revents != 0) dbus_connection_read_write(m_connection.get(), 0);
            KeepUnreadSignals();
            // The list and the service name are taken under the lock but delivered after it, so a
            // handler may call Notify or Close without deadlocking on m_io.
            signals.swap(m_unread);
            service = m_service;
            connected = dbus_connection_get_is_connected(m_connection.get());
        }
        for (const Message& signal : signals) Deliver(signal.get(), service);
        // Signals read before the connection was lost have still been delivered.
        return connected;
    }

    void InterruptDispatch() override {
        // Takes no lock, as KeepUnreadSignals calls it with m_io held. A wake that comes before
        // the poll is not lost, since the counter stays above zero until read.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(m_wakeFd, &one, sizeof one);
    }

private:
    // A call to the service; remembers who answered, the only sender whose
    // signals are taken.
    Message CallService(DBusMessage* call) {
        const std::lock_guard lock(m_io);
        ScopedError error;
        // Holds m_io for the whole wait, so a slow service can delay other callers and the event
        // thread by up to the timeout.
        Message reply(dbus_connection_send_with_reply_and_block(
            m_connection.get(), call, CallTimeoutMilliseconds, error.Get()));
        if (reply && dbus_message_get_sender(reply.get()) != nullptr) {
            // Calls go to the well-known name, but replies and signals carry the owner's unique
            // name, such as :1.42. A restarted service gets a new one, which is learned from its
            // next successful reply.
            m_service = dbus_message_get_sender(reply.get());
        }
        KeepUnreadSignals();
        return reply;
    }

    // With m_io held: moves the signals read so far (also those a call read
    // while waiting for its reply) to m_unread and wakes the event thread.
    void KeepUnreadSignals() {
        bool kept = false;
        while (DBusMessage* raw = dbus_connection_pop_message(m_connection.get())) {
            Message message(raw);
            // Other messages are dropped here, since nothing else reads this connection's queue.
            if (!IsServiceSignal(raw)) continue;
            m_unread.push_back(std::move(message));
            kept = true;
        }
        // These signals have already left the socket, so busFd would not wake the poll for them.
        // When the event thread itself collected them, its next round just returns early.
        if (kept) InterruptDispatch();
    }

    bool ServiceReadsMarkup() {
        const Message call = NewCall("GetCapabilities");
        if (!call) return false;
        const Message reply = CallService(call.get());
        if (!reply) return false;
        ScopedError error;
        char** capabilities = nullptr;
        int count = 0;
        if (!dbus_message_get_args(reply.get(), error.Get(), DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                   &capabilities, &count, DBUS_TYPE_INVALID)) {
            return false;
        }
        bool markup = false;
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(capabilities[i], "body-markup") == 0) markup = true;
        }
        // The array was allocated by libdbus for the caller, unlike strings read singly, which
        // stay inside the message.
        dbus_free_string_array(capabilities);
        return markup;
    }

    // Any client may send us a signal; only the service's count.
    void Deliver(DBusMessage* signal, const std::string& service) {
        const char* sender = dbus_message_get_sender(signal);
        // Until the service has answered a call its name is empty and signals are ignored.
        if (service.empty() || sender == nullptr || service != sender) return;
        ScopedError error;
        dbus_uint32_t id = 0;
        // IsServiceSignal let only two kinds through, so the other branch is NotificationClosed.
        // Arguments of the wrong types drop the signal.
        if (dbus_message_is_signal(signal, ServiceInterface, "ActionInvoked")) {
            const char* key = nullptr;
            if (dbus_message_get_args(signal, error.Get(), DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING,
                                      &key, DBUS_TYPE_INVALID)) {
                // The key points into the message, which goes after delivery; a handler that needs
                // it later must copy it.
                m_events.OnActionInvoked(id, key);
            }
        } else {
            dbus_uint32_t reason = 0;
            if (dbus_message_get_args(signal, error.Get(), DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32,
                                      &reason, DBUS_TYPE_INVALID)) {
                m_events.OnClosed(id, reason);
            }
        }
    }

    NotificationEvents& m_events;
    std::mutex m_io;  // guards everything below
    Connection m_connection;
    int m_busFd;
    int m_wakeFd;
    // Written only during construction, so Notify reads it without the lock.
    bool m_bodyMarkup = false;
    std::string m_service;          // unique name of the service that last answered
    std::vector<Message> m_unread;  // signals waiting for the event thread
};

// Asks the bus to pass on one signal of the service, with a rule such as
// type='signal',sender='org.freedesktop.Notifications' followed by path, interface and member.
bool SubscribeSignal(DBusConnection* connection, const char* member) {
    std::string rule = "type='signal',sender='";
    for (const char* part : {ServiceName, "',path='", ServicePath, "',interface='",
                             ServiceInterface, "',member='", member, "'"})
        rule += part;
    ScopedError error;
    // Given an error to fill, this call waits for the bus's answer, so a refused rule is noticed
    // here.
    dbus_bus_add_match(connection, rule.c_str(), error.Get());
    return !dbus_error_is_set(error.Get());
}

}  // namespace

std::unique_ptr<NotificationBus> ConnectNotificationBus(NotificationEvents& events) {
    // Must come before the connection is used, since callers and the event thread share it;
    // repeated calls do no harm.
    dbus_threads_init_default();
    const std::string address = SessionBusAddress();
    if (address.empty()) return nullptr;
    Connection connection = OpenBusConnection(address);
    // Services that broadcast their signals reach us through these.
    if (!connection || !SubscribeSignal(connection.get(), "ActionInvoked") ||
        !SubscribeSignal(connection.get(), "NotificationClosed")) {
        return nullptr;
    }
    int busFd = -1;
    if (!dbus_connection_get_unix_fd(connection.get(), &busFd)) return nullptr;
    // Non-blocking, so a read with nothing pending returns at once; close-on-exec keeps it out of
    // started programs.
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return nullptr;
    return std::make_unique<DbusNotificationBus>(events, std::move(connection), busFd, wakeFd);
}

}  // namespace mrth::os
