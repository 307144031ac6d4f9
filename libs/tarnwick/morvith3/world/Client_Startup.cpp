// The game client: start parameters, website addresses and the cache start.
#include <cstring>
#include <utility>

#include "core/LogManager.h"
#include "core/StringUtils.h"
#include "platform/AppContext.h"
#include "platform/FileLocations.h"
#include "platform/LauncherFolders.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/DornClientStart.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"
#include "web/TotpTrustStore.h"
#include "web/WebServiceSettings.h"

namespace mrth::tarnwick {
namespace {

// Turns the start parameters into the client's start state, builds web addresses from that state
// and opens the disk cache. parseStartupArguments fills the members and hands over to
// applyStartup, which creates the preference objects and describes the window. The address
// builders and selectGamePorts then read the stored world, environment and game address.
// setupDataFolders comes after them: without configured cache hosts it derives the hosts from the
// game address and the ports that selectGamePorts left in m_gamePorts.
constexpr const char* EnvironmentWords[] = {"live", "wtrc", "wtqa", "wtwip", "local", "wti"};
// Indexed by the same number as EnvironmentWords, so both lists must keep one order and length:
// "wtqa" is found at 2 and gives "-wtqa". Live and local add no suffix.
constexpr const char* EnvironmentSuffixes[] = {"", "-wtrc", "-wtqa", "-wtwip", "", "-wti"};
// The position is the number stored as m_contentMode: "WIP" becomes 2.
constexpr const char* ContentModeNames[] = {"LIVE", "RC", "WIP", "BUILDLIVE"};
constexpr const char* WorldListPath = "worldlist.ws?order=all";

// The index of text in words, ignoring case; -1 when absent.
template <std::size_t N>
std::int32_t FindIgnoringCase(const char* const (&words)[N], std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (EqualsIgnoreCase(words[i], text)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of text, so a text shorter than the prefix simply compares unequal:
    // "-" against "--" is false.
    return text.substr(0, prefix.size()) == prefix;
}

// An option's value: present, not empty and not another option.
bool IsOptionValue(std::span<const std::string> arguments, std::size_t index) {
    // The bound is tested first because the caller passes i + 1, which is one past the end when an
    // option is the last argument.
    return index < arguments.size() && !arguments[index].empty() &&
           !StartsWith(arguments[index], "--");
}

// "x,y,width,height": x, y >= 0 and width, height > 0; the size is kept.
bool ReadFrame(std::string_view text, std::int32_t& width, std::int32_t& height) {
    const std::vector<std::string> parts = SplitAtCommas(text);
    // Parts after the fourth are ignored.
    if (parts.size() < 4) return false;
    const std::int32_t x = Client::readDecimal(parts[0]);
    const std::int32_t y = Client::readDecimal(parts[1]);
    const std::int32_t w = Client::readDecimal(parts[2]);
    const std::int32_t h = Client::readDecimal(parts[3]);
    // x and y can refuse the frame but are otherwise dropped. The outputs are written only after
    // this check, so a refused text leaves the caller's sizes as they were.
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

// Collects everything in locals and returns false at the first argument it cannot accept. Members
// are written only after the last check, so a refused command line leaves the client as it was.
bool Client::parseStartupArguments(std::span<const std::string> arguments) {
    // The fixed parameters below are read by index without another bound check, so a short list
    // has to be refused here.
    if (arguments.size() < StartParameterCount) return false;
    const std::int32_t worldId = readDecimal(arguments[0]);
    const std::int32_t environment = FindIgnoringCase(EnvironmentWords, arguments[1]);
    const std::int32_t contentMode = FindIgnoringCase(ContentModeNames, arguments[2]);
    if (environment < 0 || contentMode < 0) return false;
    bool lowMemory = false;
    // Compared exactly, unlike the two words above: "LIVE" passes as an environment, but "LowMem"
    // is refused.
    if (arguments[3] == "lowmem") {
        lowMemory = true;
    } else if (arguments[3] != "highmem") {
        return false;
    }
    bool members = false;
    if (arguments[4] == "members") {
        members = true;
    } else if (arguments[4] != "free") {
        return false;
    }
    // arguments[5], the language, is not read: English until the web
    // configuration chooses.
    if (arguments[6] != GameVariantWord) return false;

    std::string gameServerAddress = DefaultGameServerAddress;
    bool gameAddressGiven = false;
    std::string configUrl;
    std::int32_t frameWidth = DefaultFrameWidth;
    std::int32_t frameHeight = DefaultFrameHeight;
    for (std::size_t i = StartParameterCount; i < arguments.size(); ++i) {
        const std::string& text = arguments[i];
        // This form carries its address in the same argument, so no value is consumed. A later
        // configuration address replaces an earlier one.
        if (StartsWith(text, LauncherScheme)) {
            configUrl = "http://" + text.substr(std::string_view(LauncherScheme).size());
            continue;
        }
        // Only this option ignores case; "--Frame" is unknown, and an unknown option refuses the
        // whole command line.
        const bool isGameAddress = EqualsIgnoreCase(text, "--gameaddress");
        if (!isGameAddress && text != "--frame" && text != "--configURI") return false;
        if (!IsOptionValue(arguments, i + 1)) return false;
        // Stepping i here consumes the value: an option at 10 takes 11, and the loop's own step
        // moves on to 12.
        const std::string& value = arguments[++i];
        if (isGameAddress) {
            gameServerAddress = value;
            gameAddressGiven = true;
        } else if (text == "--frame") {
            if (!ReadFrame(value, frameWidth, frameHeight)) return false;
        } else {
            configUrl = value;
        }
    }
    // A test environment needs a configuration address or a game address.
    const bool accepted = environment == EnvironmentLive || !configUrl.empty() ||
                          gameServerAddress != DefaultGameServerAddress ||
                          environment == EnvironmentLocal;
    // "wtqa" with no options is refused, and accepted once --configURI is given. A game address
    // counts only if it differs from the default, whatever gameAddressGiven says.
    if (!accepted) return false;

    m_worldId = worldId;
    m_startWorldId = worldId;
    m_environment = environment;
    m_webEnvironment = environment;
    m_contentMode = contentMode;
    if (lowMemory) {
        setLowMemory();
    } else {
        setHighMemory();
    }
    m_members = members;
    // buildWebsiteUrl and setupDataFolders dereference m_language, so it has to point at a record
    // before either runs.
    m_language = &languageRecord(0);
    m_gameVariantIndex = OwnGame;
    m_otherGameFlag = 0;
    m_clientKind = getClientKindCode();
    m_worldFlags = 0;
    m_gameServerAddress = std::move(gameServerAddress);
    m_gameAddressGiven = gameAddressGiven;
    m_configUrl = std::move(configUrl);
    m_frameWidth = frameWidth;
    m_frameHeight = frameHeight;
    // Comes last because it copies the frame size stored just above into the window description.
    applyStartup(ContentModeNames[contentMode]);
    return true;
}

// Sets the file locations, then creates the preference objects, then fills the window description
// from them. The content mode name is accepted but not used.
void Client::applyStartup(std::string_view) {
    // The data folder is the launcher's user folder whatever the content
    // mode; the product folder below it is fixed.
    const LauncherFolders& folders = LauncherFolders::setup();
    (void)SetFileLocations(folders.userFolder(),
                           FilePath::Combine(folders.cacheFolder(), MachineIdFileName));

    m_preferenceOptions = ClientPreferences::Options();
    m_preferenceOptions.variantWord = GameVariantWord;
    m_preferenceOptions.picturesFolder = std::string(folders.picturesFolder().View());
    // Restricted until the client's init builds the full set.
    m_clientPreferences = std::make_unique<ClientPreferences>(ClientPreferences::Access::Restricted,
                                                              m_preferenceOptions);
    m_gamePreferences = std::make_unique<GamePreferences>(false);
    m_totpTrustStore = std::make_unique<TotpTrustStore>(GameVariantWord);

    // The window opens at a fixed size; the size given with --frame only sets the minimum content
    // size below.
    m_windowDescription.clientWidth = InitialClientWidth;
    m_windowDescription.clientHeight = InitialClientHeight;
    m_windowDescription.minimumContentWidth = m_frameWidth;
    m_windowDescription.minimumContentHeight = m_frameHeight;
    // Read from the preferences created above, so this cannot move ahead of them.
    m_windowDescription.savedPlacement = m_clientPreferences->windowSavedPosition().value();
    m_windowDescription.hasSavedPlacement = true;

    m_worldListUrl = "https://" + GetWebServiceSettings().gameWebHost + "/" + WorldListPath;
    // While this is empty, buildWebsiteUrl leaves out its "/p=" part.
    m_sessionText.clear();
    m_websiteNumber = 0;
}

// The world id selects the port: base 7000 and world 301 give 7301. The base is widened before the
// addition, since widening a sum that had already wrapped would not help.
std::string Client::buildConfigUrl(std::string_view scheme, std::int32_t portBase) const {
    // 64 bits: a large world id must not wrap into another port.
    const std::int64_t port = std::int64_t{portBase} + m_worldId;
    return std::string(scheme) + "://" + m_gameServerAddress + ":" + std::to_string(port) +
           "/client_config.ws";
}

// Joins scheme, host, "/l=" language, "/a=" website number, an optional "/p=" session text and a
// closing slash. With the service word "abc" in environment 2 the host begins "abc-wtqa."; in the
// local environment "local" replaces the service word.
std::string Client::buildWebsiteUrl(std::string_view serviceWord, bool secure) const {
    const bool local = m_environment == EnvironmentLocal;
    // Guards the table read below: an environment outside the list, such as -1, gets no suffix.
    const bool known = m_environment >= 0 && m_environment < static_cast<std::int32_t>(std::size(EnvironmentSuffixes));
    std::string url = secure ? "https://" : "http://";
    url += local ? std::string_view("local") : serviceWord;
    url += known ? EnvironmentSuffixes[m_environment] : "";
    url += ".";
    url += GetWebServiceSettings().websiteDomain;
    url += "/l=";
    url += m_language->code;
    url += "/a=" + std::to_string(m_websiteNumber);
    if (!m_sessionText.empty()) url += "/p=" + m_sessionText;
    url += "/";
    return url;
}

// Works from the environment and world id as they are now, so a change of either needs another
// call before m_gamePorts is used again.
void Client::selectGamePorts() {
    const WebServiceSettings settings = GetWebServiceSettings();
    GamePortSettings ports;
    ports.livePorts = settings.liveGamePorts;
    ports.portBases = settings.gamePortBases;
    // The qualifier is needed: inside the class the plain name would find this method instead of
    // the namespace function.
    m_gamePorts = tarnwick::selectGamePorts(m_environment == EnvironmentLive, m_worldId, ports);
}

// Tries the data folder first and then a start without a folder, and returns false only when both
// fail. The previous client and adapter are replaced only once a new client exists.
bool Client::setupDataFolders() {
    const GameServiceSettings services = GetGameServiceSettings();
    // A deployment may serve its cache apart from its game servers.
    const std::vector<std::string> hosts = services.cacheHosts.empty()
                                               ? cacheHostList(m_gameServerAddress, m_gamePorts)
                                               : services.cacheHosts;
    const FilePath folder = cacheDataFolder(GetProductDataFolder());
    std::int32_t errorCode = 0;
    std::unique_ptr<DornClient> client =
        startCacheClient(folder, hosts, m_cacheNetworkFactory, errorCode);
    if (!client) {
        // A folder that cannot be written (read-only, full, not a folder):
        // the client still runs, downloading what it needs each time, as a
        // store without a folder does.
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "Client::setupDataFolders, the disk cache cannot be kept in %s "
                                   "(%s): the client runs without it and keeps nothing it "
                                   "downloads",
                                   folder.CStr(), std::strerror(errorCode));
        client = startCacheClient(FilePath(), hosts, m_cacheNetworkFactory, errorCode);
    }
    if (!client) return false;
    // The old adapter reads the old client's archives: it goes first.
    m_archiveAdapter.reset();
    m_dornClient = std::move(client);  // the previous one shuts down as it goes
    // The profile is completed before the adapter is constructed from it, and takes the language
    // code selected at this moment.
    m_gameProfile.name = GameVariantWord;
    m_gameProfile.gameId = m_gameVariantIndex;
    m_gameProfile.languageCode = m_language->code;
    DornWorkerSettings worker;
    // The settings hold the key numbers as hexadecimal text; the worker settings take them in
    // decimal.
    worker.masterKeyExponent = RsaPublicKey::decimalFromHex(services.masterKeyExponent);
    worker.masterKeyModulus = RsaPublicKey::decimalFromHex(services.masterKeyModulus);
    // Built from *m_dornClient, so it has to follow the move that puts the new client there.
    m_archiveAdapter =
        std::make_unique<DornArchiveAdapter>(m_gameProfile, *m_dornClient, std::move(worker));
    return true;
}

}  // namespace mrth::tarnwick
