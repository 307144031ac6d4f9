/*
 * Shows and closes desktop notifications over a bus connection made on demand, and passes the
 * service's signals to each toast's handler. Callers take m_busLock first and m_stateLock second,
 * where both are needed. Every connection has its own event thread, which runs OnActionInvoked and
 * OnClosed; these copy the handler under m_stateLock and call it unlocked. A toast's record in
 * m_toasts links the two sides: it goes once the caller has let go of the toast and its closing is
 * reported or no longer expected, or when clear() empties the map.
 */
#include "platform/ToastManager.h"

#include <limits>
#include <vector>

#include "core/Clock.h"
#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "platform/ToastRequest.h"

namespace mrth {
namespace {

constexpr const char* EventThreadName = "Notification events";

void SetError(ToastError* error, ToastError value) {
    if (error != nullptr) *error = value;
}

// The platform services' notifications ask for no answer.
class SilentToastHandler final : public ToastHandler {
public:
    void onAction(std::int32_t) override {}
    void onActivated() override {}
    void onDismissed(ToastDismissal) override {}
    void onFailed() override {}
};

// The service's closing reasons: 1 expired, 2 dismissed, 3 closed by us.
ToastDismissal DismissalOf(std::uint32_t reason) {
    switch (reason) {
        case 1:
            return ToastDismissal::TimedOut;
        case 3:
            return ToastDismissal::ApplicationHidden;
        default:
            return ToastDismissal::UserCanceled;
    }
}

// Turns a duration into a moment on the NowNanoseconds clock, with 0 for no expiration. 5000 ms
// becomes now + 5000000000; a duration too long for the remaining range stops at the largest
// 64-bit value instead of wrapping into the past.
std::uint64_t ExpiryAfter(std::int64_t milliseconds) {
    if (milliseconds <= 0) return 0;
    const std::uint64_t now = NowNanoseconds();
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - now;
    const auto wanted = static_cast<std::uint64_t>(milliseconds);
    return now +
           (wanted > room / NanosecondsPerMillisecond ? room : wanted * NanosecondsPerMillisecond);
}

}  // namespace

ToastManager::ToastManager(BusFactory connect) : m_connect(std::move(connect)) {}

ToastManager::~ToastManager() {
    // Joins the event thread while the locks and the toast map its signals use still exist.
    Disconnect();
}

void ToastManager::Disconnect() {
    std::unique_ptr<BusLink> link;
    {
        const std::lock_guard busLock(m_busLock);
        // Only the hand-over is locked. Joining under m_busLock could deadlock, since a handler on
        // the event thread may be waiting for that lock.
        link = std::move(m_link);
    }
    if (link) StopEvents(*link);
}

ToastManager& ToastManager::Instance() {
    static ToastManager manager(os::ConnectNotificationBus);
    return manager;
}

void ToastManager::SetApplicationIdentity(std::string name, std::string id) {
    const std::lock_guard state(m_stateLock);
    m_name = std::move(name);
    m_id = std::move(id);
}

bool ToastManager::initialize(ToastError& error) {
    {
        const std::lock_guard state(m_stateLock);
        // Cleared first, so a repeated initialize that fails leaves the manager uninitialised.
        m_initialised = false;
    }
    error = ToastError::None;
    {
        // The block releases the lock before createShortcut, which takes the same non-recursive
        // mutex.
        std::unique_lock busLock(m_busLock);
        if (!EnsureBus(busLock, ServiceCheck::Require)) {
            error = ToastError::NoEntryPoints;
            return false;
        }
    }
    {
        const std::lock_guard state(m_stateLock);
        if (m_name.empty() || m_id.empty()) {
            error = ToastError::EmptyIdentity;
            return false;
        }
    }
    // A negative shortcut result counts as failure; zero and above pass.
    if (static_cast<std::int32_t>(createShortcut()) < 0) {
        error = ToastError::ShortcutFailed;
        return false;
    }
    const std::lock_guard state(m_stateLock);
    m_initialised = true;
    return true;
}

bool ToastManager::isInitialized() const {
    const std::lock_guard state(m_stateLock);
    return m_initialised;
}

void ToastManager::clear() {
    const std::lock_guard state(m_stateLock);
    m_toasts.clear();
}

std::int64_t ToastManager::showToast(const ToastTemplate& toast,
                                     std::shared_ptr<ToastHandler> handler, ToastError* error) {
    SetError(error, ToastError::None);
    std::unique_lock busLock(m_busLock);
    std::string name;
    {
        // Released again before EnsureBus, which may join an event thread that itself needs
        // m_stateLock to finish a signal.
        const std::lock_guard state(m_stateLock);
        if (!m_initialised) {
            SetError(error, ToastError::NotInitialised);
            return -1;
        }
        name = m_name;
    }
    if (!handler) {
        SetError(error, ToastError::NoHandler);
        return -1;
    }
    os::DesktopNotification notification;
    if (!ToastRequest::Build(toast, name, notification) ||
        !EnsureBus(busLock, ServiceCheck::Skip)) {
        SetError(error, ToastError::ShowFailed);
        return -1;
    }
    // Held through the call: a signal about the new id waits until it is recorded.
    const std::lock_guard state(m_stateLock);
    const std::uint64_t expiresAt = ExpiryAfter(toast.expiration);
    std::uint32_t id = 0;
    if (!m_link->bus->Notify(notification, id)) {
        SetError(error, ToastError::ShowFailed);
        return -1;
    }
    // Assignment replaces any old record under the same id, so a number the service uses again
    // belongs to the new toast.
    m_toasts[id] = ShownToast{std::move(handler), expiresAt};
    return id;
}

bool ToastManager::hideToast(std::int64_t id) {
    // Service ids have 32 bits. Without the check the cast would turn 4294967296 into 0 and could
    // hide another toast.
    if (id < 0 || id > std::numeric_limits<std::uint32_t>::max()) return false;
    const auto key = static_cast<std::uint32_t>(id);
    std::unique_lock busLock(m_busLock);
    {
        const std::lock_guard state(m_stateLock);
        const auto found = m_toasts.find(key);
        // An unlisted toast was already hidden by a caller, so hiding it a second time answers
        // false.
        if (!m_initialised || found == m_toasts.end() || !found->second.listed) return false;
        if (found->second.closed) {
            // Already gone from the screen: nothing left to close.
            m_toasts.erase(found);
            return true;
        }
    }
    if (!EnsureBus(busLock, ServiceCheck::Skip)) return false;
    const bool closed = m_link->bus->Close(key);
    // Looks the record up again, because the event thread may have changed it since the check
    // above.
    Forget(key, closed);
    return closed;
}

void ToastManager::clearToasts() {
    std::unique_lock busLock(m_busLock);
    if (!EnsureBus(busLock, ServiceCheck::Skip)) return;
    // The ids are collected first so that the calls to the service run without m_stateLock,
    // leaving the event thread free to handle signals.
    std::vector<std::uint32_t> shown;
    {
        const std::lock_guard state(m_stateLock);
        for (auto it = m_toasts.begin(); it != m_toasts.end();) {
            if (it->second.listed && !it->second.closed) shown.push_back(it->first);
            // Drops toasts already reported closed. Unlisted ones stay, as their closing report is
            // still to come.
            it = it->second.listed && it->second.closed ? m_toasts.erase(it) : std::next(it);
        }
    }
    for (const std::uint32_t id : shown) Forget(id, m_link->bus->Close(id));
}

ShortcutResult ToastManager::createShortcut() {
    std::string name;
    std::string id;
    {
        // Copied and released before m_busLock is taken, which keeps the order of bus lock before
        // state lock.
        const std::lock_guard state(m_stateLock);
        name = m_name;
        id = m_id;
    }
    if (name.empty() || id.empty()) return ShortcutResult::EmptyIdentity;
    // Under the bus lock, as every use of the link: one shortcut check at a time.
    std::unique_lock busLock(m_busLock);
    if (!EnsureBus(busLock, ServiceCheck::Require)) return ShortcutResult::NoEntryPoints;
    return DesktopShortcut::Ensure(name, id);
}

void ToastManager::ShowNotification(std::string_view title, std::string_view message) {
    if (!isInitialized()) {
        ToastError ignored = ToastError::None;
        // The result can be ignored because showToast checks m_initialised itself and answers -1.
        [[maybe_unused]] const bool initialised = initialize(ignored);
    }
    ToastTemplate toast;
    toast.templateType = 1;
    toast.texts = {std::string(title), std::string(message)};
    [[maybe_unused]] const std::int64_t id =
        showToast(toast, std::make_shared<SilentToastHandler>(), nullptr);
}

void ToastManager::Forget(std::uint32_t id, bool closeReportFollows) {
    const std::lock_guard state(m_stateLock);
    const auto found = m_toasts.find(id);
    if (found == m_toasts.end()) return;
    // Kept, unlisted, until the service reports the closing to its handler.
    if (closeReportFollows && !found->second.closed) {
        found->second.listed = false;
    } else {
        m_toasts.erase(found);
    }
}

bool ToastManager::EnsureBus(std::unique_lock<std::mutex>& busLock, ServiceCheck check) {
    // A loop, because the lock is released during the join: another thread may have connected
    // meanwhile, and that connection may be lost too.
    while (m_link && !m_link->bus->Connected()) {
        // A handler of the lost connection cannot wait for its own thread.
        if (m_link->events.get_id() == std::this_thread::get_id()) return false;
        // Its thread may be in a handler that waits for the bus lock.
        std::unique_ptr<BusLink> lost = std::move(m_link);
        busLock.unlock();
        StopEvents(*lost);
        lost.reset();
        busLock.lock();
    }
    if (!m_link) {
        auto link = std::make_unique<BusLink>();
        link->bus = m_connect(*this);
        if (!link->bus) return false;
        // The thread keeps a reference to the BusLink, which stays valid when the unique_ptr
        // moves, since the object does not.
        link->events = std::thread(RunEvents, std::ref(*link));
        m_link = std::move(link);
    }
    return check == ServiceCheck::Skip || m_link->bus->ServicePresent();
}

void ToastManager::RunEvents(BusLink& link) {
    EnterThread(EventThreadName);
    // Ends when a stop is requested or DispatchSignals answers false.
    while (!link.stop.load(std::memory_order_acquire) && link.bus->DispatchSignals()) {
    }
}

void ToastManager::StopEvents(BusLink& link) {
    // Set before the interrupt, so the loop finds it when dispatching returns and does not start
    // another round.
    link.stop.store(true, std::memory_order_release);
    link.bus->InterruptDispatch();
    if (link.events.joinable()) link.events.join();
}

void ToastManager::OnActionInvoked(std::uint32_t id, const std::string& actionKey) {
    std::shared_ptr<ToastHandler> handler;
    {
        const std::lock_guard state(m_stateLock);
        const auto found = m_toasts.find(id);
        if (found == m_toasts.end()) return;
        // The copy keeps the handler alive even if its own callback hides the toast and the record
        // is erased.
        handler = found->second.handler;
    }
    std::int32_t index = 0;
    if (actionKey.empty() || actionKey == ToastRequest::DefaultAction) {
        handler->onActivated();
    } else if (ToastRequest::ParseActionIndex(actionKey, index)) {
        handler->onAction(index);
    }
}

void ToastManager::OnClosed(std::uint32_t id, std::uint32_t reason) {
    std::shared_ptr<ToastHandler> handler;
    std::uint64_t expiresAt = 0;
    {
        const std::lock_guard state(m_stateLock);
        const auto found = m_toasts.find(id);
        // A record already marked closed ignores a second report, so its handler hears of the
        // dismissal once.
        if (found == m_toasts.end() || found->second.closed) return;
        handler = found->second.handler;
        expiresAt = found->second.expiresAtNanoseconds;
        if (found->second.listed) {
            // Kept for the caller, who still counts it as shown: a later hideToast finds it,
            // erases it and answers true.
            found->second.closed = true;
        } else {
            m_toasts.erase(found);
        }
    }
    ToastDismissal dismissal = DismissalOf(reason);
    // Some services report an expired toast as dismissed.
    if (dismissal == ToastDismissal::UserCanceled && expiresAt != 0 &&
        NowNanoseconds() >= expiresAt) {
        dismissal = ToastDismissal::TimedOut;
    }
    handler->onDismissed(dismissal);
}

}  // namespace mrth
