// The desktop shortcut that ties notifications to the program, in a
// temporary XDG_DATA_HOME.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ToastManager.h"
#include "platform/tests/FakeNotificationBus.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using test::FakeBusState;
using test::FakeNotificationBus;

using test::AppId;
using test::AppName;

// Keeps the tests away from the real data folder by pointing XDG_DATA_HOME at a temporary
// directory, which starts without an applications folder. A test may put a file in place with
// Write, runs Create, and judges the result code together with what Read finds on disk.
class ToastShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", m_data.Path().c_str(), 1);
        m_path = m_data / "applications/VethraClient.desktop";
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // Builds a new manager for the call, so a second Create knows of the first only through the
    // file on disk and the shared bus state.
    ShortcutResult Create(const std::string& name = AppName, const std::string& id = AppId) {
        ToastManager manager(FakeNotificationBus::Factory(m_bus));
        manager.SetApplicationIdentity(name, id);
        return manager.createShortcut();
    }

    // The mkdir must succeed, so the applications folder may not exist yet; a test that writes
    // twice has to remove the file and folder first.
    void Write(const std::string& contents) {
        ASSERT_EQ(::mkdir((m_data / "applications").c_str(), 0700), 0);
        std::ofstream(m_path) << contents;
    }

    std::string Read() const {
        std::ifstream in(m_path);
        std::stringstream contents;
        contents << in.rdbuf();
        return contents.str();
    }

    test::TempDir m_data;
    std::string m_path;
    std::shared_ptr<FakeBusState> m_bus = std::make_shared<FakeBusState>();
};

TEST_F(ToastShortcutTest, MissingShortcutIsCreated) {
    EXPECT_EQ(Create(), ShortcutResult::Created);
    const std::string contents = Read();
    EXPECT_EQ(contents.rfind("[Desktop Entry]\n", 0), 0u) << contents;
    EXPECT_NE(contents.find("\nType=Application\n"), std::string::npos) << contents;
    EXPECT_NE(contents.find("\nName=VethraClient\n"), std::string::npos) << contents;
    EXPECT_NE(contents.find("\nStartupWMClass=com.morvith.vethraclient\n"), std::string::npos);
    // Exec names this very program, quoted.
    char program[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back by the size leave the
    // path terminated.
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    EXPECT_NE(contents.find("\nExec=\"" + std::string(program) + "\"\n"), std::string::npos)
        << contents;
    // The file just written must pass the manager's own check, or it would be rewritten on the
    // next run.
    EXPECT_EQ(Create(), ShortcutResult::Exists);
}

TEST_F(ToastShortcutTest, WrongIdIsCorrectedKeepingTheRest) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The first case changes the value where it stands, between Name and Exec. In the second the
    // id sits under a later group, which does not count, so a new line goes directly below the
    // Desktop Entry header and the later group stays as it was.
    const Case cases[] = {
        {"other id", "[Desktop Entry]\nName=Mine\nStartupWMClass=other.app\nExec=/x\n",
         "[Desktop Entry]\nName=Mine\nStartupWMClass=com.morvith.vethraclient\nExec=/x\n"},
        {"no id, later group",
         "# mine\n[Desktop Entry]\nName=Mine\n\n[Desktop Action New]\nStartupWMClass=" +
             std::string(AppId) + "\n",
         "# mine\n[Desktop Entry]\nStartupWMClass=com.morvith.vethraclient\nName=Mine\n\n"
         "[Desktop Action New]\nStartupWMClass=com.morvith.vethraclient\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, since Write has to create the folder itself; on the
        // first pass there is nothing to remove and the failure is ignored.
        std::remove(m_path.c_str());
        ::rmdir((m_data / "applications").c_str());
        Write(c.before);
        EXPECT_EQ(Create(), ShortcutResult::Corrected);
        EXPECT_EQ(Read(), c.after);
    }
}

TEST_F(ToastShortcutTest, RightShortcutIsLeftAlone) {
    // Spaces around the equals sign must not make a correct id look wrong, and a different Name is
    // no reason to rewrite.
    const std::string contents =
        "[Desktop Entry]\nName=Custom\nStartupWMClass = com.morvith.vethraclient\n";
    Write(contents);
    struct stat before {};
    ASSERT_EQ(::stat(m_path.c_str(), &before), 0);
    EXPECT_EQ(Create(), ShortcutResult::Exists);
    struct stat after {};
    ASSERT_EQ(::stat(m_path.c_str(), &after), 0);
    // An equal inode shows that no new file was moved over this one, which the contents alone
    // would not reveal.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(), contents);
}

TEST_F(ToastShortcutTest, FileThatIsNoShortcutIsReplaced) {
    Write("just some text\n");
    EXPECT_EQ(Create(), ShortcutResult::Created);
    EXPECT_EQ(Read().rfind("[Desktop Entry]\n", 0), 0u);
}

TEST_F(ToastShortcutTest, RefusesUnusableIdentities) {
    struct Case {
        const char* name;
        std::string appName;
        std::string id;
        ShortcutResult expected;
    };
    const Case cases[] = {
        {"empty name", "", AppId, ShortcutResult::EmptyIdentity},
        {"empty id", AppName, "", ShortcutResult::EmptyIdentity},
        {"name leaves the folder", "../VethraClient", AppId, ShortcutResult::CreateFailed},
        {"id with a line break", AppName, "com.morvith\nExec=/bin/false",
         ShortcutResult::CreateFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Create(c.appName, c.id), c.expected);
    }
    // A refused identity must leave nothing behind, not even the folder, so stat has to fail.
    struct stat ignored {};
    EXPECT_NE(::stat((m_data / "applications").c_str(), &ignored), 0);
}

TEST_F(ToastShortcutTest, NeedsTheServiceAndAFolder) {
    m_bus->servicePresent = false;
    EXPECT_EQ(Create(), ShortcutResult::NoEntryPoints);
    m_bus->servicePresent = true;
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("HOME", "relative/home", 1);
    EXPECT_EQ(Create(), ShortcutResult::CreateFailed);
    ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace mrth
