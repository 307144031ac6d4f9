// Seeds of fuzz_preference_files (selectors in PreferenceFilesFuzzer.cpp):
// each file as the client's own writers leave it, in a private folder, and
// the older combined file, which nothing writes any more, encoded here.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cachebuilder/ByteWriter.h"
#include "fuzzseeds/SeedSet.h"
#include "platform/FilePath.h"
#include "platform/os/OsSteamStandIn.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"
#include "web/ClientPreferences.h"
#include "web/PersistentClientVars.h"
#include "web/SavedWindowPlacement.h"
#include "web/TotpTrustStore.h"

namespace mrth::test {
namespace {

using namespace mrth::tarnwick;

// A file that can't be opened gives an empty vector rather than an error, since a failed stream
// reads as already at its end. Callers that must tell the two apart check the write first.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The older combined file of a version, every field it has.
std::vector<std::uint8_t> OlderCombinedFile(int version) {
    ByteWriter out;
    // The version decides the length: 3 gives 28 bytes, 5 gives 34 and 12 gives 53.
    out.u8(static_cast<std::uint32_t>(version));
    out.u8(0);
    if (version > 1) out.u8(1);  // title music muted
    // The window mode is written before the trust pairs although it came in a later version, so
    // the tests are not in ascending order. Version 3 has the pairs without it.
    if (version > 3) out.u8(2);  // window mode
    if (version > 2) {
        out.u8(3);  // trust pairs
        for (std::uint32_t i = 1; i <= 3; ++i) {
            out.u32(i * 1000);
            out.u32(i * 7);
        }
    }
    // 0xE9 is a lone byte above the ASCII range, and the zero ends the name.
    if (version > 4) out.bytes(std::vector<std::uint8_t>{'A', 'n', 'n', 0xE9, 0});
    if (version > 5) out.u8(1);  // name hidden
    if (version > 6) out.u8(0);
    if (version > 7) out.bytes(std::vector<std::uint8_t>{'/', 's', 'h', 'o', 't', 's', 0});
    if (version > 8) out.u32(30u << 24);
    if (version > 9) out.u32(310);
    if (version > 10) out.u8(2);
    if (version > 11) out.u8(5);
    return out.take();
}

}  // namespace

SeedSet PreferenceFileSeeds() {
    SeedSet seeds;
    // Declared before the environment, so on return the environment is destroyed first, while the
    // folder still exists.
    const TempDir home;
    ScopedEnvironment environment;
    environment.SetHome(home.Path());

    // Version 3 is the first with trust pairs, 5 the first with a name, and 12 passes the last
    // test above, so it has every field.
    for (const int version : {3, 5, 12}) {
        const std::vector<std::uint8_t> older = OlderCombinedFile(version);
        seeds.Add(0, older);
        if (version == 12) {
            seeds.Add(3, older);
            seeds.Add(5, older);
        }
    }

    {
        ClientPreferences::Options options;
        options.variantWord = "tarnwick";
        const std::string path = home / "preferences_client.dat";
        ClientPreferences preferences(ClientPreferences::Access::Full, options,
                                      FilePath(path.c_str()));
        preferences.setRememberedName("Ann");
        (void)preferences.save();
        // Read back after save(), whose result is ignored: if nothing was written, both seeds are
        // just their selector byte.
        const std::vector<std::uint8_t> text = ReadFile(path);
        seeds.Add(1, text);
        seeds.Add(2, text);
    }
    {
        TotpTrustStore store("tarnwick", FilePath((home / "preferences_totp.dat").c_str()));
        // Gives the pairs 977:1, 1954:2, 2931:3 and 3908:4.
        for (std::int32_t i = 1; i <= 4; ++i) store.set(i * 977, i);
        seeds.Add(4, store.serialize());
    }
    {
        ClientVarDefinitions definitions;
        // The flags cover variables 0 to 7 and lists 0 and 1, so the ids set below are in range
        // and persistent.
        definitions.variablePersistent.assign(8, true);
        definitions.listPersistent.assign(2, true);
        const std::string folder = home / "user";
        std::filesystem::create_directories(folder);
        PersistentClientVars variables(definitions, 0, FilePath(folder.c_str()));
        variables.setInt(1, 42);
        variables.setString(2, "text");
        variables.setInt(3, -5);
        // The texts are replaced directly in the list, not through a setter, so the changed flag
        // is set by hand.
        if (StringList* list = variables.getList(1)) {
            list->texts = {"one", "two"};
            list->changed = true;
        }
        if (variables.save()) seeds.Add(6, ReadFile(folder + "/preferences2.dat"));
    }
    {
        SavedWindowPlacement placement;
        placement.showCommand = 1;
        placement.left = 10;
        placement.top = 20;
        placement.right = 810;
        placement.bottom = 620;
        placement.minimisedX = -1;
        placement.minimisedY = -1;
        seeds.Add(7, placement.toBytes());
    }
    seeds.Add(8, "cache_folder=/tmp/cache\nuser_folder=/tmp/user\nother=1\n\nafter=2\n");
    {
        const std::string path = home / "steam_stats.txt";
        os::SteamStandInSettings settings;
        settings.statsFilePath = path;
        os::SteamStandIn steam(settings);
        if (steam.Init() && steam.RequestCurrentStats()) {
            (void)steam.SetStat("kills", 12);
            (void)steam.SetStat("deaths", -3);
            (void)steam.SetAchievement("first");
            (void)steam.StoreStats();
            // Runs after StoreStats() and before the file is read; keep that order, as the seed is
            // whatever the file holds at that moment.
            steam.RunCallbacks();
            seeds.Add(9, ReadFile(path));
        }
        steam.Shutdown();
    }
    seeds.Add(10, "Crash report\r\nSIGSEGV at 0x10\r\nvethraclient@0x1234 main\r\n");
    return seeds;
}

}  // namespace mrth::test
