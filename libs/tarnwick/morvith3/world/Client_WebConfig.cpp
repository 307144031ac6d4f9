// The game client: the web configuration fetch of game state 0, the web
// parameters and the configuration host check.
#include <utility>

#include "core/LogManager.h"
#include "core/StringUtils.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ClientPreferences.h"
#include "web/ConfigHost.h"
#include "web/ErrorReporter.h"
#include "web/WebConfigLoader.h"
#include "web/WebServiceSettings.h"

namespace mrth::tarnwick {
void Client::tickWebConfig() {
    setLoadingText(ReadingConfigText, 0);
    const WebServiceSettings settings = GetWebServiceSettings();
    const bool addressGiven = !m_configUrl.empty();
    const bool mustSucceed = m_environment == EnvironmentLive || addressGiven;
    switch (m_fetchStage) {
        case 0:
            // The host check's answer matters later: for error reports now,
            // and again when the parameters are read.
            if (mustSucceed) {
                (void)createWebConfigLoader(addressGiven ? m_configUrl : settings.defaultConfigUrl);
            } else if (m_gameServerAddress != DefaultGameServerAddress) {
                (void)createWebConfigLoader(buildConfigUrl("https", settings.configHttpsPortBase));
            } else if (m_environment == EnvironmentLocal) {
                completeWebConfig();
            }
            m_fetchStage = 1;
            return;
        case 1: {
            const std::int32_t state = pollWebConfig();
            if (state == ConfigLoading) return;
            if (state == ConfigDone) {
                if (readConfigParams()) {
                    completeWebConfig();
                } else {
                    failWebConfig(RejectedConfigText, "its host is not trusted");
                }
                return;
            }
            if (state != ConfigFailed) return;
            if (mustSucceed) {
                failWebConfig(FailedConfigText, m_webConfigFailure.c_str());
                return;
            }
            // A test environment reached by its game server address: one
            // plain-HTTP attempt, polled in this same tick.
            (void)createWebConfigLoader(buildConfigUrl("http", settings.configHttpPortBase));
            m_fetchStage = 2;
            [[fallthrough]];
        }
        case 2: {
            const std::int32_t state = pollWebConfig();
            if (state == ConfigDone) (void)readConfigParams();
            // The retry never ends in an error state.
            if (state == ConfigDone || state == ConfigFailed) completeWebConfig();
            return;
        }
        default:
            return;
    }
}

void Client::failWebConfig(const char* text, const char* cause) {
    // The screen says what the Part's text says; the log says why.
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "The web configuration from %s cannot be used: %s",
                               m_webConfigLoader ? m_webConfigLoader->url().c_str() : "(none)",
                               cause);
    setLoadingText(text, 0);
    setGameState(GameStateError);
}

void Client::completeWebConfig() {
    applyConfig();
    setGameState(GameStateOpenArchives);
}

bool Client::createWebConfigLoader(std::string address) {
    // The document is trusted for its host, so a maker host is only asked
    // over https and every redirect must keep the trust of the start.
    const WebServiceSettings settings = GetWebServiceSettings();
    m_webConfigLoader =
        std::make_unique<WebConfigLoader>(secureMakerUrl(address, settings.makerDomains));
    const ConfigHostTrust trust =
        classifyConfigHost(m_webConfigLoader->url(), settings.makerDomains);
    m_webConfigLoader->setRedirectCheck(
        [trust, domains = settings.makerDomains](const std::string& target) {
            return redirectKeepsTrust(trust, target, domains);
        });
    m_configState = ConfigNotStarted;
    return checkConfigHost();
}

std::int32_t Client::pollWebConfig() {
    if (m_configState == ConfigNotStarted) {
        if (!m_webConfigLoader) {
            m_webConfigFailure = "no address to fetch it from";
            return ConfigFailed;
        }
        m_configState = ConfigLoading;
    }
    if (m_configState != ConfigLoading) return m_configState;
    if (!m_webConfigLoader->poll()) return ConfigLoading;
    return takeWebConfig();
}

std::int32_t Client::useWebConfig(std::unique_ptr<WebConfigLoader> loader) {
    m_webConfigLoader = std::move(loader);
    if (!m_webConfigLoader) {
        m_webConfigFailure = "no loader";
        m_configState = ConfigFailed;
        return m_configState;
    }
    return takeWebConfig();
}

std::int32_t Client::takeWebConfig() {
    const WebConfigSection& section = m_webConfigLoader->defaultSection();
    for (const auto& [id, value] : section.m_params) setWebParam(readDecimal(id), value);
    const auto codebase = section.m_settings.find("codebase");
    if (codebase == section.m_settings.end()) {
        m_webConfigFailure = m_webConfigLoader->failure().empty()
                                 ? std::string("the answer has no codebase")
                                 : m_webConfigLoader->failure();
        m_configState = ConfigFailed;
    } else {
        setCodebase(codebase->second);
        m_configState = ConfigDone;
    }
    return m_configState;
}

bool Client::checkConfigHost() {
    if (!m_webConfigLoader) return false;
    const WebServiceSettings settings = GetWebServiceSettings();
    switch (classifyConfigHost(m_webConfigLoader->url(), settings.makerDomains)) {
        case ConfigHostTrust::Maker:
            m_reporter.SetBaseUrl(m_webConfigLoader->url());
            return true;
        case ConfigHostTrust::Local:
            return true;
        case ConfigHostTrust::Untrusted:
            return false;
    }
    return false;
}

void Client::setWebParam(std::int32_t id, std::string value) {
    m_webParams[std::to_string(id)] = std::move(value);
}

std::string Client::getWebParam(std::string_view key) const {
    const auto found = m_webParams.find(std::string(key));
    return found == m_webParams.end() ? std::string() : found->second;
}

bool Client::getWebSetting(std::string_view name, std::string& out) const {
    if (!m_webConfigLoader) return false;
    const auto& settings = m_webConfigLoader->defaultSection().m_settings;
    const auto found = settings.find(std::string(name));
    if (found == settings.end()) return false;
    out = found->second;
    return true;
}

bool Client::readWebParams() {
    // The document's own environment must not lift the check: it is made
    // when the start or the document says live, before anything is applied.
    const std::string environmentText = getWebParam("15");
    const std::int32_t webEnvironment =
        environmentText.empty() ? m_webEnvironment : readDecimal(environmentText);
    if ((m_environment == EnvironmentLive || webEnvironment == EnvironmentLive) &&
        !checkConfigHost()) {
        return false;
    }
    for (std::int32_t id = 0; id < WebParamCount; ++id) {
        const std::string value = getWebParam(std::to_string(id));
        if (!value.empty()) applyWebParam(id, value);
    }
    std::string codebase;
    if (getWebSetting("codebase", codebase) && !m_gameAddressGiven) {
        std::string host = HostFromUrl(codebase);
        // A codebase without a host leaves the address the start gave.
        if (!host.empty()) m_gameServerAddress = std::move(host);
    }
    std::string priceDigest;
    if (getWebSetting("pricedigesturl", priceDigest)) {
        // Fetched over TLS unless the document itself came over plain http.
        if (configAddressAllowed(priceDigest, m_webConfigLoader->url())) {
            m_priceDigestUrl = priceDigest;
        } else {
            m_priceDigestUrl.clear();
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "Client::readWebParams, the price list address is not "
                                       "used: it must be https, or http when the configuration "
                                       "came over http");
        }
    }
    return true;
}

void Client::applyWebParam(std::int32_t id, const std::string& value) {
    switch (id) {
        case 3: m_members = value == "true"; break;
        case 5: m_worldFlags = readDecimal(value); break;
        case 6: m_language = &languageRecord(readDecimal(value)); break;  // unknown: English
        case 7: m_contentMode = readDecimal(value); break;
        case 8: m_notTrueParam8 = value != "true"; break;
        case 9: m_sessionText = value; break;
        case 10: applyGameParam(value); break;  // outside the game table: the own game
        case 12: m_worldId = readDecimal(value); break;
        case 14: m_websiteNumber = readDecimal(value); break;
        case 15: m_webEnvironment = readDecimal(value); break;
        case 17: setWorldListUrl(value); break;
        case 21:
            // Only the player's "Accept" stores the version: taken from the
            // document, it would mark terms accepted that nobody saw, and
            // the title's terms gate could never show.
            if (m_clientPreferences) {
                m_termsChanged =
                    m_clientPreferences->termsAndPrivacy().value() != readDecimal(value);
            }
            break;
        case 23: m_buildBranch = value; break;
        case 24: m_buildCommit = value; break;
        case 25: {
            m_clientVersionText = value;
            const std::size_t dot = value.find('.');
            m_clientVersionMajor = readDecimal(value);
            m_clientVersionMinor = dot == std::string::npos ? 1 : readDecimal(std::string_view(value).substr(dot + 1));
            break;
        }
        case 26: m_engineMode = readDecimal(value); break;
        case 27: m_contentFolder = value; break;
        default:
            // 2, 11, 19, 20 and 28 stay in the table for the sign-in set-up
            // and the other readers.
            break;
    }
}

}  // namespace mrth::tarnwick
