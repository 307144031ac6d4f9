/*
 * Forwards the social lists' questions and notices to the client, the clock and the error
 * reporter, and keeps no list state itself.
 */
#include "tarnwick/morvith3/world/ClientSocialListHost.h"

#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"
#include "web/ReportClientError.h"

namespace mrth::tarnwick {

const PlayerName& ClientSocialListHost::getLocalPlayerName() const {
    return m_client.getLocalPlayerName();
}

std::int32_t ClientSocialListHost::currentWorld() const {
    return m_client.worldId();
}

bool ClientSocialListHost::isMember() const {
    return m_client.members();
}

void ClientSocialListHost::addNotice(std::int32_t type, const std::string& text) {
    // The middle argument stays empty: a notice carries its type and its text and nothing else.
    m_client.addMessage(type, {}, text);
}

void ClientSocialListHost::onFriendListChanged() {
    m_client.onFriendListChanged();
}

void ClientSocialListHost::onIgnoreListChanged() {
    m_client.onIgnoreListChanged();
}

void ClientSocialListHost::markSocialListUpdated() {
    m_client.markSocialListUpdated();
}

std::uint64_t ClientSocialListHost::monotonicMs() const {
    return GetMonotonicTimeMs();
}

bool ClientSocialListHost::errorReportingEnabled() const {
    // Asked of the reporter class as a whole, whereas reportError sends through the instance given
    // at construction. reportError does not test this itself.
    return ErrorReporter::IsEnabled();
}

void ClientSocialListHost::reportError(const std::string& text) {
    ReportClientError(m_reporter, text);
}

}  // namespace mrth::tarnwick
