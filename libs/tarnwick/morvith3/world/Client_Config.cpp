// The game client's start configuration: the parameters of the web
// configuration beyond the landed ones, what follows from them at the end
// of state 0, and the report a crash left behind.
#include <cstdlib>

#include "core/LogManager.h"
#include "core/TPSingleton.h"
#include "platform/AppContext.h"
#include "platform/CrashLogListener.h"
#include "platform/FileLocations.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

constexpr int FatalLevel = 2;
constexpr const char* SecureServiceWord = "secure";

}  // namespace

void Client::applyGameParam(const std::string& value) {
    // An index outside the game table is the client's own game: the
    // document's number never reaches past the table.
    const std::int32_t game = readDecimal(value);
    if (game < 0 || game >= GameCount) {
        m_gameVariantIndex = OwnGame;
        m_otherGameFlag = 0;
        return;
    }
    m_gameVariantIndex = game;
    m_otherGameFlag = game == OwnGame ? 0 : -1;
}

bool Client::readConfigParams() {
    if (!readWebParams()) return false;
    const struct {
        const char* id;
        std::string* field;
    } signIn[] = {{"11", &m_signInSetting},
                  {"20", &m_platformSignInSetting},
                  {"28", &m_secondSignInSetting},
                  {"2", &m_thirdSignInSetting}};
    for (const auto& setting : signIn) {
        std::string value = getWebParam(setting.id);
        if (!value.empty()) *setting.field = std::move(value);
    }
    const std::string terms = getWebParam("21");
    if (!terms.empty()) m_termsVersionRequired = readDecimal(terms);
    return true;
}

void Client::applyConfig() {
    m_loadingStage = 0;
    selectGamePorts();
    if (!setupDataFolders()) {
        LogManager::Instance().Log(0, FatalLevel, __FILE__, __LINE__,
                                   "Client::applyConfig, cannot set up the data folder %s",
                                   GetProductDataFolder().CStr());
        // Nothing can load without the cache: the client ends here, as
        // its start-up failures do.
        std::_Exit(DataFolderFailureExitCode);
    }
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__, "Loading stage 0");
    const bool platform = m_steamSlot != nullptr && *m_steamSlot;
    getAppContext()->createPlatformServices(platform ? m_platformSignInSetting : m_signInSetting,
                                            m_secondSignInSetting, m_thirdSignInSetting,
                                            buildWebsiteUrl(SecureServiceWord, true));
    // The credentials sign in through the services just made.
    m_loginCredentials = std::make_unique<LoginCredentials>(getAppContext()->getPlatformServices());
    // The game of the configuration chose the name kind.
    makeFriendSystem();
    // The price table exists only with an address to fill it from.
    PriceDatabase::shutdown(m_priceDatabase);
    const FilePath prices = FilePath::Combine(GetProductDataFolder(), PriceDatabase::FileName);
    m_priceDatabase = PriceDatabase::create(m_priceDigestUrl, prices.CStr());
    // Where no regular file can be made the table lives in memory only.
    if (m_priceDatabase && !m_priceDatabase->isOpen()) {
        m_priceDatabase = PriceDatabase::create(m_priceDigestUrl, SqliteInMemoryPath);
    }
    viewCamera().resetCameraShake();
    sendPendingCrashReport();
}

void Client::sendPendingCrashReport() {
    // Without a report address the report stays for a later start: sending
    // it now would delete it unsent.
    if (m_reporter.BaseUrl().empty() || !ErrorReporter::IsEnabled() || m_crashReportTask.valid()) {
        return;
    }
    ErrorReporter* const reporter = &m_reporter;
    const FilePath folder = GetProductDataFolder();
    // The request may take its whole time-out: not on the logic thread.
    m_crashReportTask = TPSingleton::Instance().Enqueue(
        [reporter, folder] {
            (void)SendPendingCrashReport(folder, true, [reporter](const std::string& text) {
                reporter->Report(text.c_str(), {});
            });
        },
        "SendPendingCrashReport");
}

std::int32_t Client::getClientKindCode() const {
    return m_steamSlot != nullptr && *m_steamSlot ? 1 : 0;
}

void Client::setWorldId(std::int32_t world) {
    m_worldId = world;
    if (m_clientPreferences) (void)m_clientPreferences->lastWorldId().set(world, Notify::Yes);
}

bool Client::isConfigValueAcknowledged() const {
    return m_clientPreferences &&
           m_clientPreferences->termsAndPrivacy().value() >= m_termsVersionRequired;
}

void Client::acknowledgeConfigValue() {
    if (isConfigValueAcknowledged() || !m_clientPreferences) return;
    (void)m_clientPreferences->termsAndPrivacy().set(m_termsVersionRequired, Notify::Yes);
}

}  // namespace mrth::tarnwick
