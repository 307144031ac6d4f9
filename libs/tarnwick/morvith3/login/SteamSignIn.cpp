/*
 * Moves one sign-in attempt along by polling: update() takes the step that fits m_state, then
 * offers the outcome to the services' token. The path runs from session ticket to social-auth post
 * to reply; a 302 reply leads to a page for the user instead, in the overlay or in a browser. Once
 * the overlay page is gone, the attempt starts again from the ticket. A finished result waits in
 * m_state until the token's code is SignInCodeNone.
 */
#include "tarnwick/morvith3/login/SteamSignIn.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/ShellServices.h"
#include "platform/SteamBridge.h"
#include "platform/SteamPlatformServices.h"
#include "tarnwick/morvith3/login/SignInReplyJson.h"
#include "tarnwick/morvith3/login/SignInResult.h"
#include "web/ConfigHost.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick {

namespace {

// The mode arrives as a plain number, so a value outside the enum also asks for CHECK.
const char* AccountHint(std::int32_t accountMode) {
    switch (accountMode) {
        case SteamSignIn::NewAccount:
            return "NEW";
        case SteamSignIn::ExistingAccount:
            return "EXISTING";
        default:
            return "CHECK";
    }
}

}  // namespace

SteamSignIn::SteamSignIn(std::string serviceBase, std::int32_t accountMode, SignInSettings settings)
    : m_serviceBase(std::move(serviceBase)),
      m_settings(std::move(settings)),
      m_accountMode(accountMode) {}

// Destroying the request aborts its transfer.
SteamSignIn::~SteamSignIn() = default;

std::string SteamSignIn::SocialAuthBody(const SignInSettings& settings, std::int32_t accountMode,
                                        const std::string& ticketHex, std::uint32_t appId) {
    Json::Value parameters(Json::objectValue);
    parameters["sessionTicket"] = ticketHex;
    parameters["appId"] = Json::UInt(appId);
    parameters["clientLanguageCode"] = settings.languageCode;
    Json::Value body(Json::objectValue);
    body["socialProvider"] = settings.socialProvider;
    body["accountHint"] = AccountHint(accountMode);
    body["parameters"] = std::move(parameters);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, body);
}

bool SteamSignIn::MayCarryTicket(std::string_view address) {
    constexpr std::string_view Secure = "https://";
    const bool secure =
        address.size() > Secure.size() &&
        std::equal(Secure.begin(), Secure.end(), address.begin(), [](char wanted, char c) {
            return wanted == std::tolower(static_cast<unsigned char>(c));
        });
    if (secure) return true;
    if (!address.starts_with("http://")) return false;
    // The host as the transfer will parse it, so user information or a
    // port cannot pass another host off as this machine.
    const std::string host = HostFromUrl(address);
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

SteamSignIn::State SteamSignIn::StateForReply(std::int32_t status, std::string_view body,
                                              std::string& authCode) {
    Json::Value root;
    switch (status) {
        // ParseSignInReply has to run first: it is true only for an object, and jsoncpp cannot
        // look up a name in an array, number or string.
        case 200:
            // A success without an auth code is no token: a failure.
            if (!ParseSignInReply(body, root) || !root["authCode"].isString()) {
                return TransferFailed;
            }
            authCode = root["authCode"].asString();
            return AuthCodeReceived;
        case 422: {
            // A body that does not parse, or a code that is not a string, matches none of the
            // names below and ends as OtherRefusal.
            const std::string code = ParseSignInReply(body, root) && root["code"].isString()
                                         ? root["code"].asString()
                                         : std::string();
            if (code == "SOCIAL_CHALLENGE_ERROR" || code == "SOCIAL_ACCOUNT_NOT_LINKED") {
                return Refused;
            }
            if (code == "SOCIAL_PROVIDER_NOT_SUPPORTED") return ProviderNotSupported;
            return OtherRefusal;
        }
        case 500:
            return ServiceError;
        default:
            return TransferFailed;
    }
}

void SteamSignIn::update(SteamPlatformServices& services) {
    SteamBridge* const bridge = services.bridge();
    switch (m_state) {
        case TicketStage:
            stepTicket(bridge);
            break;
        case WaitingForOverlay: {
            const SteamOverlayListener* const overlay =
                bridge != nullptr ? bridge->overlayListener() : nullptr;
            // A page that is requested but not yet shown still counts as open. Without an overlay
            // listener there is nothing left to wait for, so the attempt moves on at once.
            if (overlay == nullptr || (!overlay->pageRequested() && !overlay->overlayShown())) {
                // The second pass asks with CHECK, whatever mode the attempt began with.
                m_accountMode = Check;
                m_state = TicketStage;
            }
            break;
        }
        case WaitingForReply:
            handleSocialAuthReply(bridge);
            break;
        default:
            break;
    }
    // Runs in the same call as the step above, so a failure found there can reach the token
    // without another update.
    settleToken(services);
}

void SteamSignIn::stepTicket(SteamBridge* bridge) {
    SteamSessionTicket* const ticket = bridge != nullptr ? bridge->sessionTicket() : nullptr;
    if (ticket == nullptr) {
        m_state = TicketFailed;
        return;
    }
    switch (ticket->state()) {
        case SteamSessionTicket::Idle:
            // When the request starts, the state stays TicketStage and the next update looks at
            // the ticket again.
            if (!ticket->Request()) m_state = TicketFailed;
            break;
        case SteamSessionTicket::Ready:
            // The configuration names the address: a plain-http one would
            // show the ticket and the auth code to anyone on the way.
            if (!MayCarryTicket(m_serviceBase + m_settings.socialAuthPath)) {
                // The ticket will not be posted, so it is given up before the attempt ends.
                ticket->Cancel();
                m_state = TransferFailed;
                break;
            }
            // bridge cannot be null here, since the ticket came from it.
            sendSocialAuth(ticket->ticketHex(), bridge->appId());
            break;
        case SteamSessionTicket::Failed:
            m_state = TicketFailed;
            break;
        default:
            break;  // requested: the answer comes with a callback run
    }
}

void SteamSignIn::sendSocialAuth(const std::string& ticketHex, std::uint32_t appId) {
    m_request = std::make_unique<HttpRequest>();
    m_request->AddHeader("Content-Type", "application/json");
    m_request->AddHeader("Accept", "application/json");
    // Following is off only for ExistingAccount, so that a 302 comes back as the reply itself and
    // handleSocialAuthReply can open its target for the user.
    m_request->m_followRedirects = m_accountMode != ExistingAccount;
    m_request->m_timeoutSeconds = m_settings.socialAuthTimeoutSeconds;
    m_request->m_maxBodyBytes = HttpBodyLimits::SignInReplyBytes;
    m_request->Start(m_serviceBase + m_settings.socialAuthPath,
                     SocialAuthBody(m_settings, m_accountMode, ticketHex, appId));
    m_state = WaitingForReply;
}

void SteamSignIn::handleSocialAuthReply(SteamBridge* bridge) {
    if (!m_request || !m_request->Finished()) return;
    SteamSessionTicket* const ticket = bridge != nullptr ? bridge->sessionTicket() : nullptr;
    // Comes before the status is looked at, so the ticket is given up after a failed transfer too.
    if (ticket != nullptr) ticket->Cancel();
    // Moved into a local, the request is freed on every return below, yet its redirect target and
    // body stay valid until then.
    const std::unique_ptr<HttpRequest> request = std::move(m_request);
    // An error status ends the request as failed but keeps its status and
    // body; only a transfer that got no status at all is a failed one here.
    if (request->m_httpCode == 0) {
        m_state = TransferFailed;
        return;
    }
    if (request->m_httpCode == 302) {
        const std::string& target = request->m_redirectUrl;
        SteamOverlayListener* const overlay =
            bridge != nullptr ? bridge->overlayListener() : nullptr;
        if (overlay != nullptr && bridge->steam().IsOverlayEnabled()) {
            overlay->openOverlayPage(target);
            m_state = WaitingForOverlay;
        } else {
            if (bridge != nullptr) {
                static_cast<void>(OpenUrlInBrowser(target, bridge->launcher()));
            } else {
                static_cast<void>(OpenUrlInBrowser(target));
            }
            // update() has no step for PageInBrowser and settleToken no result, so the attempt
            // rests here and leaves the token as it is.
            m_state = PageInBrowser;
        }
        return;
    }
    const auto& body = request->m_body;
    m_state = StateForReply(
        request->m_httpCode,
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), m_authCode);
}

void SteamSignIn::settleToken(SteamPlatformServices& services) {
    // A result reaches the token only while it holds none.
    SignInResult result(&services);
    // This also stops repeats: a failure keeps its m_state, and the code written for it ends later
    // updates here. Were the code set back to SignInCodeNone, the same failure would be written
    // again.
    if (result.code() != SignInCodeNone) return;
    switch (m_state) {
        case AuthCodeReceived:
            services.setSignInToken(services.makeTokenResult(m_authCode, SignInCodeReady));
            m_authCode.clear();
            // Leaving AuthCodeReceived hands the auth code over once; otherwise a token cleared
            // later would be marked ready with the emptied text.
            m_state = Idle;
            break;
        case TicketFailed:
        case Refused:
            result.reset(SignInCodeRefused);
            break;
        case ProviderNotSupported:
        case OtherRefusal:
        case ServiceError:
        case TransferFailed:
            result.reset(SignInCodeFailed);
            break;
        default:
            break;
    }
}

}  // namespace mrth::tarnwick
