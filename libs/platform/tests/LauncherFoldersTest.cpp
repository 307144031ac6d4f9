/*
 * Checks where the launcher keeps its cache, user and pictures folders and how client processes
 * share instance slots. Each test points HOME and the XDG variables into a temporary folder, then
 * resolves the paths with init() or fix() and compares them with paths built from that folder.
 * init() only works out paths, while fix() also makes the cache folder. Slots are taken on a lock
 * file, and since a lock lasts as long as its holder, the slot tests use helper processes.
 * Process-wide setup runs in a helper too, so that it leaves no trace in the test process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileLocations.h"
#include "platform/LauncherFolders.h"
#include "testsupport/Fifo.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ForkedProcess.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using test::WriteFileText;

// Permission bits of a path, including the set-id and sticky bits. A failed stat gives all ones,
// which no masked mode can equal, so a missing path fails the comparison.
std::uint32_t LauncherModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
}

// A home and XDG folders inside a temporary folder, for one test.
class LauncherFoldersTest : public ::testing::Test {
protected:
    // Only the home is made here. The cache and data folders stay missing, so tests can see
    // whether the code creates them. XDG_PICTURES_DIR is removed so that a value from the
    // developer's session cannot decide the pictures folder.
    void SetUp() override {
        m_env.Set("HOME", m_temp / "home");
        m_env.Set("XDG_CACHE_HOME", m_temp / "cache");
        m_env.Set("XDG_DATA_HOME", m_temp / "data");
        m_env.Set("XDG_CONFIG_HOME", m_temp / "config");
        m_env.Unset("XDG_PICTURES_DIR");
        std::filesystem::create_directories(m_temp / "home");
    }

    std::string CacheMaker() const { return m_temp / "cache/Morvith"; }
    std::string UserDefault() const { return m_temp / "data/Morvith"; }
    // The preferences sit below the default cache folder, and are read from there even when they
    // name another cache folder.
    std::string PreferencesPath() const {
        return m_temp / "cache/Morvith/launcher/preferences.cfg";
    }

    test::TempDir m_temp;
    test::ScopedEnvironment m_env;
};

TEST_F(LauncherFoldersTest, WithoutLauncherPreferencesTheDefaultsHold) {
    LauncherFolders folders;
    folders.fix();
    EXPECT_EQ(folders.makerFolder().View(), CacheMaker());
    EXPECT_EQ(folders.cacheFolder().View(), CacheMaker());
    EXPECT_EQ(folders.userFolder().View(), UserDefault());
    EXPECT_EQ(folders.defaultUserFolder().View(), UserDefault());
    EXPECT_EQ(folders.launcherFolder().View(), CacheMaker() + "/launcher");
    // No slot is taken by fix(); that needs acquireInstanceSlot().
    EXPECT_EQ(folders.instanceNumber(), LauncherFolders::NoInstance);
    // The cache folder and the missing folders above it are made private.
    EXPECT_EQ(LauncherModeOf(m_temp / "cache"), 0700u);
    EXPECT_EQ(LauncherModeOf(CacheMaker()), 0700u);
}

TEST_F(LauncherFoldersTest, LauncherPreferencesAreTakenExactlyAndOnlyForFolders) {
    const std::string existing = m_temp / "elsewhere";
    const std::string existingUser = m_temp / "users-here";
    std::filesystem::create_directories(existing);
    std::filesystem::create_directories(existingUser);
    const std::string missing = m_temp / "no/such/folder";
    struct Case {
        const char* name;
        std::string text;
        std::string cache;
        std::string user;
    };
    // Each case gives the file's text, then the expected cache and user folders. Keys must match
    // to the letter, values keep their spaces, and a value that names no existing folder leaves
    // the default in place. CR LF has to count as one line end: read as two, it would leave a
    // blank line, which stops the reading before user_folder. In the last case the value is the
    // path with "=x" added, which does not exist.
    const Case cases[] = {
        {"existing cache folder", "cache_folder=" + existing + "\n", existing, UserDefault()},
        {"missing cache folder", "cache_folder=" + missing + "\n", CacheMaker(), UserDefault()},
        {"both, CR LF", "cache_folder=" + existing + "\r\nuser_folder=" + existingUser + "\r\n",
         existing, existingUser},
        {"CR alone", "user_folder=" + existingUser + "\rcache_folder=" + existing, existing,
         existingUser},
        {"space before '='", "cache_folder =" + existing + "\n", CacheMaker(), UserDefault()},
        {"space after '='", "cache_folder= " + existing + "\n", CacheMaker(), UserDefault()},
        {"key case differs", "Cache_Folder=" + existing + "\n", CacheMaker(), UserDefault()},
        {"trailing space in the value", "cache_folder=" + existing + " \n", CacheMaker(),
         UserDefault()},
        {"blank line stops the reading",
         "cache_folder=" + existing + "\n\nuser_folder=" + existingUser + "\n", existing,
         UserDefault()},
        {"lines without '=' are skipped", "# launcher\nuser_folder=" + existingUser + "\n",
         CacheMaker(), existingUser},
        {"the value runs past a second '='", "user_folder=" + existingUser + "=x\n", CacheMaker(),
         UserDefault()},
    };
    // Every case overwrites the same file and starts with a new LauncherFolders, so no answer
    // carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(PreferencesPath(), c.text);
        LauncherFolders folders;
        folders.fix();
        EXPECT_EQ(folders.cacheFolder().View(), c.cache);
        EXPECT_EQ(folders.userFolder().View(), c.user);
        // The default stays as it was even when the preferences redirect the user folder.
        EXPECT_EQ(folders.defaultUserFolder().View(), UserDefault());
    }
}

// A FIFO in place of preferences.cfg is no file of the launcher's: the
// defaults hold, without waiting for a writer.
TEST_F(LauncherFoldersTest, AFifoInPlaceOfThePreferencesIsNotWaitedOn) {
    // The FIFO can only be made in a folder that exists.
    std::filesystem::create_directories(m_temp / "cache/Morvith/launcher");
    test::Fifo fifo(PreferencesPath());
    ASSERT_TRUE(fifo.Made());
    LauncherFolders folders;
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang here.
    EXPECT_TRUE(fifo.EndsWithoutWaiting([&folders] { folders.fix(); }));
    EXPECT_EQ(folders.cacheFolder().View(), CacheMaker());
    EXPECT_EQ(folders.userFolder().View(), UserDefault());
}

TEST_F(LauncherFoldersTest, MissingCacheFolderIsMadeWithItsParents) {
    LauncherFolders folders;
    folders.init();
    // Fatal if the folder is already there, since the checks below would then prove nothing about
    // ensureCacheFolder().
    ASSERT_FALSE(std::filesystem::exists(CacheMaker()));
    folders.ensureCacheFolder();
    EXPECT_TRUE(std::filesystem::is_directory(CacheMaker()));
    EXPECT_EQ(LauncherModeOf(m_temp / "cache"), 0700u);
    EXPECT_EQ(LauncherModeOf(CacheMaker()), 0700u);
}

TEST_F(LauncherFoldersTest, RelativeXdgFoldersFallBackToTheHome) {
    // A relative value is treated like an unset one; the two variables cover one case each.
    m_env.Set("XDG_CACHE_HOME", "relative/cache");
    m_env.Unset("XDG_DATA_HOME");
    LauncherFolders folders;
    folders.init();
    EXPECT_EQ(folders.makerFolder().View(), m_temp / "home/.cache/Morvith");
    EXPECT_EQ(folders.userFolder().View(), m_temp / "home/.local/share/Morvith");
}

TEST_F(LauncherFoldersTest, PicturesFolderFromTheDesktopThenTheHome) {
    const std::string pictures = m_temp / "shots";
    {
        SCOPED_TRACE("named by user-dirs.dirs");
        // The folder named here is never created: the desktop's answer is taken without checking
        // that it exists.
        WriteFileText(m_temp / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures + "\"\n");
        LauncherFolders folders;
        folders.init();
        EXPECT_EQ(folders.picturesFolder().View(), pictures);
        // Removed so that the next two blocks get no answer from the desktop.
        std::filesystem::remove(m_temp / "config/user-dirs.dirs");
    }
    {
        SCOPED_TRACE("no desktop answer and no ~/Pictures");
        LauncherFolders folders;
        folders.init();
        // This block must come before ~/Pictures is made, because the home's folder is used only
        // if it exists.
        EXPECT_EQ(folders.picturesFolder().View(), "");
    }
    {
        SCOPED_TRACE("~/Pictures");
        std::filesystem::create_directories(m_temp / "home/Pictures");
        LauncherFolders folders;
        folders.init();
        EXPECT_EQ(folders.picturesFolder().View(), m_temp / "home/Pictures");
    }
}

// A helper process that takes an instance slot of the lock file named by the
// test's environment and holds it until released.
std::unique_ptr<test::ForkedProcess> StartHolder(std::int32_t& slot) {
    // The child inherits the test's environment and so finds the same lock file. It reports its
    // slot first and then waits, which keeps the lock held while the test goes on.
    auto holder = std::make_unique<test::ForkedProcess>([](test::ForkedProcess::Channel& channel) {
        LauncherFolders folders;
        folders.init();
        channel.Send(folders.acquireInstanceSlot());
        channel.WaitForRelease();
        return 0;
    });
    slot = -2;
    // A negative value cannot pass for a slot number, so a helper that failed to start or report
    // shows up in the caller's comparison.
    if (!holder->Started() || !holder->Receive(slot)) slot = -3;
    return holder;
}

TEST_F(LauncherFoldersTest, InstanceSlotsAcrossProcesses) {
    // Keeps the helpers alive; each holds its slot until it is waited for.
    std::vector<std::unique_ptr<test::ForkedProcess>> holders;
    std::int32_t slot = 0;
    holders.push_back(StartHolder(slot));
    EXPECT_EQ(slot, 0);
    holders.push_back(StartHolder(slot));
    EXPECT_EQ(slot, 1);
    holders.push_back(StartHolder(slot));
    EXPECT_EQ(slot, 2);

    // The holder of 0 exits: its slot is free for the next client.
    EXPECT_EQ(holders[0]->Wait(), 0);
    holders.push_back(StartHolder(slot));
    EXPECT_EQ(slot, 0);

    // Fill every slot; a seventeenth client gets none.
    for (std::int32_t expected = 3; expected < LauncherFolders::InstanceSlotCount; ++expected) {
        holders.push_back(StartHolder(slot));
        EXPECT_EQ(slot, expected);
    }
    holders.push_back(StartHolder(slot));
    EXPECT_EQ(slot, LauncherFolders::NoInstance);
    // The first holder is waited for a second time here, and must report the same exit code again.
    for (auto& holder : holders) EXPECT_EQ(holder->Wait(), 0);

    // The lock file sits in the launcher folder and keeps no content.
    EXPECT_EQ(std::filesystem::file_size(CacheMaker() + "/launcher/instance.lock"), 0u);
    EXPECT_EQ(LauncherModeOf(CacheMaker() + "/launcher/instance.lock"), 0600u);
}

TEST_F(LauncherFoldersTest, OneProcessKeepsItsSlotAndAsksOnce) {
    LauncherFolders folders;
    // init() creates nothing on disk, so taking a slot must also make the folder for the lock
    // file.
    folders.init();
    EXPECT_EQ(folders.acquireInstanceSlot(), 0);
    // The second call returns the slot already held instead of taking slot 1.
    EXPECT_EQ(folders.acquireInstanceSlot(), 0);
    // A second open of the file in this process cannot take slot 0: the lock
    // belongs to the open file, not to the process.
    LauncherFolders second;
    second.init();
    EXPECT_EQ(second.acquireInstanceSlot(), 1);
}

TEST_F(LauncherFoldersTest, ProcessSetupRunsOnceAndFeedsTheDataFolders) {
    // setup() is process-wide: run it in a helper process.
    const std::string temp = m_temp.Path();
    test::ForkedProcess child([&temp](test::ForkedProcess::Channel&) {
        // Each check owns one bit, and the result becomes the exit code, since a failed
        // expectation in the child would not reach the test. An exit code of 20, for example,
        // means checks 4 and 16 failed. All six bits fit in the eight an exit code keeps.
        int failures = 0;
        const LauncherFolders& first = LauncherFolders::setup();
        if (first.userFolder().View() != temp + "/data/Morvith") failures |= 1;
        ::setenv("XDG_DATA_HOME", (temp + "/other").c_str(), 1);
        // The environment has changed since the first call, yet setup() must return the same
        // object with the old path.
        if (&LauncherFolders::setup() != &first ||
            first.userFolder().View() != temp + "/data/Morvith") {
            failures |= 2;
        }
        // Before the start-up hands a data folder over, the product folders
        // sit below the launcher's user folder.
        if (GetProductDataFolder().View() != temp + "/data/Morvith/Vethra Valdrenn") failures |= 4;
        if (GetUserDataFolder().View() != temp + "/data/Morvith/Vethra Valdrenn/users")
            failures |= 8;
        // The account number becomes the last path component, in decimal; clearing it leaves the
        // id text empty.
        SetUserAccountId(1234567890123ull);
        if (GetUserDataFolder().View() !=
            temp + "/data/Morvith/Vethra Valdrenn/users/1234567890123") {
            failures |= 16;
        }
        ClearUserAccountId();
        if (GetUserIdText() != "") failures |= 32;
        return failures;
    });
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace mrth
