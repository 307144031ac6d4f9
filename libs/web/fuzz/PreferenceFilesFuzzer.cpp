// Hostile bytes as every file the client keeps between runs. The first byte
// selects the file; the rest is its content, written where the reader looks:
//   0: the older combined preferences file, read alone
//   1: preferences_client.dat (the full set), 2: the same, restricted
//   3: the older file through the client preferences' import
//   4: preferences_totp.dat, 5: the older file through the trust store
//   6: preferences2.dat (client variables)
//   7: a saved window placement record, read back and fitted to displays
//   8: the launcher's preferences.cfg
//   9: the platform stand-in's stats file
//  10: a pending crash report, up to the report address made of it
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/BuildInfo.h"
#include "platform/CrashLogListener.h"
#include "platform/FileLocations.h"
#include "platform/FilePath.h"
#include "platform/LauncherFolders.h"
#include "platform/WindowPlacement.h"
#include "platform/os/OsSteamStandIn.h"
#include "platform/os/OsVideo.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"
#include "web/ClientPreferences.h"
#include "web/ErrorReporter.h"
#include "web/LegacyPreferences.h"
#include "web/PersistentClientVars.h"
#include "web/PreferencesFile.h"
#include "web/SavedWindowPlacement.h"
#include "web/TotpTrustStore.h"

namespace {

using namespace mrth;
using namespace mrth::tarnwick;

constexpr const char* VariantWord = "tarnwick";

const test::TempDir& Home() {
    static const test::TempDir home;
    return home;
}

std::string Folder() {
    return Home() / "files";
}

void Write(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The older combined file, where the importers look when a current file is missing.
std::string OlderFile() {
    return PreferencesFile::olderPath(GetDataFolder(), VariantWord, PreferencesFile::CombinedSuffix,
                                      PreferencesFile::buildFlavourSuffix(BuildFlavour()))
        .CStr();
}

ClientPreferences::Options Options() {
    ClientPreferences::Options options;
    options.variantWord = VariantWord;
    options.picturesFolder = Folder();
    options.maxSampleCount = 4;
    return options;
}

void FuzzClientPreferences(std::span<const std::uint8_t> bytes, ClientPreferences::Access access) {
    const std::string path = Folder() + "/preferences_client.dat";
    Write(path, bytes);
    ClientPreferences preferences(access, Options(), FilePath(path.c_str()));
    (void)preferences.save();
}

void FuzzImport(std::span<const std::uint8_t> bytes) {
    Write(OlderFile(), bytes);
    const std::string path = Folder() + "/preferences_client.dat";
    ClientPreferences preferences(ClientPreferences::Access::Full, Options(),
                                  FilePath(path.c_str()));
    (void)preferences.importLegacy(bytes);
}

void FuzzTrustStore(std::span<const std::uint8_t> bytes, bool older) {
    const std::string path = Folder() + "/preferences_totp.dat";
    Write(older ? OlderFile() : path, bytes);
    TotpTrustStore store(VariantWord, FilePath(path.c_str()));
    (void)store.get(1);
    store.tick();
}

void FuzzClientVariables(std::span<const std::uint8_t> bytes) {
    const std::string folder = Folder() + "/user";
    Write(folder + "/preferences2.dat", bytes);
    ClientVarDefinitions definitions;
    definitions.variablePersistent.assign(300, false);
    for (std::size_t i = 0; i < definitions.variablePersistent.size(); i += 3)
        definitions.variablePersistent[i] = true;
    definitions.listPersistent.assign(40, true);
    definitions.transientTextCount = 4;
    PersistentClientVars variables(definitions, 0, FilePath(folder.c_str()),
                                   [] { return std::int64_t{0}; });
    for (std::int32_t id = 0; id < 8; ++id) {
        (void)variables.getInt(id);
        (void)variables.getString(id);
        (void)variables.getList(id);
    }
    (void)variables.save();
}

void FuzzPlacement(std::span<const std::uint8_t> bytes) {
    SavedWindowPlacement placement;
    if (SavedWindowPlacement::fromBytes(bytes, placement)) (void)placement.toBytes();
    SavedPlacement saved;
    if (!ReadSavedPlacement(bytes, saved)) return;
    // Two displays side by side, the second with a task bar.
    std::vector<os::DisplayArea> displays(2);
    displays[0].bounds = displays[0].usable = {0, 0, 1920, 1080};
    displays[1].bounds = {1920, 0, 1280, 1024};
    displays[1].usable = {1920, 0, 1280, 984};
    (void)NearestDisplay(saved.outer, displays);
    (void)FitToDisplays(saved.outer, displays);
    (void)FitToDisplays(saved.outer, {});
}

void FuzzLauncherPreferences(std::span<const std::uint8_t> bytes) {
    const std::string path = Folder() + "/launcher/preferences.cfg";
    Write(path, bytes);
    LauncherFolders folders;
    folders.readLauncherPreferences(FilePath(path.c_str()));
}

void FuzzStats(std::span<const std::uint8_t> bytes) {
    const std::string path = Folder() + "/steam_stats.txt";
    Write(path, bytes);
    os::SteamStandInSettings settings;
    settings.statsFilePath = path;
    os::SteamStandIn steam(settings);
    if (!steam.Init()) return;
    if (steam.RequestCurrentStats()) {
        std::int32_t value = 0;
        bool achieved = false;
        (void)steam.GetStat("kills", &value);
        (void)steam.GetAchievement("first", &achieved);
        (void)steam.SetStat("kills", value + 1);
        (void)steam.StoreStats();
    }
    steam.RunCallbacks();
    steam.Shutdown();
}

void FuzzCrashReport(std::span<const std::uint8_t> bytes) {
    const std::string folder = Folder() + "/crash";
    Write(folder + "/" + CrashLogListener::PendingReportFileName, bytes);
    std::string text;
    (void)SendPendingCrashReport(FilePath(folder.c_str()), true,
                                 [&text](const std::string& report) { text = report; });
    ErrorReporter reporter;
    reporter.SetBaseUrl("http://report.test/client_config.ws");
    (void)reporter.BuildReportUrl(text.c_str(), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every folder the readers and writers use lies in the run's own folder;
    // saves sync to disk, so a memory-backed one keeps the fuzzer fast.
    test::TempDir::PreferMemoryBacked();
    static test::ScopedEnvironment environment;
    environment.SetHome(Home().Path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    // Nothing of one input may be read by the next.
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    std::filesystem::remove(OlderFile(), ignored);
    switch (data[0] % 11) {
        case 0: {
            LegacyPreferences legacy;
            (void)LegacyPreferences::read(rest, legacy);
            break;
        }
        case 1:
            FuzzClientPreferences(rest, ClientPreferences::Access::Full);
            break;
        case 2:
            FuzzClientPreferences(rest, ClientPreferences::Access::Restricted);
            break;
        case 3:
            FuzzImport(rest);
            break;
        case 4:
            FuzzTrustStore(rest, false);
            break;
        case 5:
            FuzzTrustStore(rest, true);
            break;
        case 6:
            FuzzClientVariables(rest);
            break;
        case 7:
            FuzzPlacement(rest);
            break;
        case 8:
            FuzzLauncherPreferences(rest);
            break;
        case 9:
            FuzzStats(rest);
            break;
        default:
            FuzzCrashReport(rest);
            break;
    }
    return 0;
}
