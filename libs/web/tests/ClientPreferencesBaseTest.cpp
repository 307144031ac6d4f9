/*
 * Exercises a client preference set against real files: parsing lines, saving, choosing between
 * current and older files, and a new user's first start. Most tests write a file into the
 * fixture's temporary folder, build a TestClientPreferences on it, then compare item values or the
 * file's exact text. Building a set may already read or create files, so the file has to be in
 * place beforehand; later changes reach the disk through update or save.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileLocations.h"
#include "platform/ReplacementFile.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ForkedProcess.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"
#include "web/tests/TestClientPreferences.h"

namespace mrth::tarnwick {
namespace {

using Access = ClientPreferencesBase::Access;

using test::ReadFileText;
using test::WriteFileText;

// A data folder of its own: the current file sits in its product folder and
// older files beside the data folder.
class ClientPreferencesBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            SetFileLocations(FilePath(m_temp / "Morvith"), FilePath(m_temp / "random.dat")));
    }
    // The hook outlives a test, so it is cleared here as well: a failed ASSERT would otherwise
    // leave saves blocked for the tests that follow.
    void TearDown() override { ReplacementFile::SetBeforeRenameHook(nullptr); }

    // Resolved from the locations installed in SetUp, so it is meaningful only after that has run.
    FilePath Path() const { return ClientPreferencesBase::defaultPath(); }
    std::string Current() const { return Path().CStr(); }
    // There is no slash after the first "Morvith": the file name is joined directly to the data
    // folder's path, which puts the file next to the folder and not inside it.
    std::string OlderClientFile() const {
        return m_temp / "Morvithmorvith_tarnwick_preferences_client.dat";
    }
    std::string OlderCombinedFile() const {
        return m_temp / "Morvithmorvith_tarnwick_preferences.dat";
    }

    mrth::test::TempDir m_temp;
};

// Hand-edited lines with their quirks: a key in another case, a tab, quotes,
// unclosed quotes, empty values, unknown keys and refused values.
const char* const Fixture =
    "brightness 300\r\n"
    "HideUserName 1\n"
    "WindowMode 3\r"
    "Unknown_Key some value\r\n"
    "ScreenshotPath \r\n"
    "CachedUserName \"Ann Smith\" trailing\r\n"
    "LastWorldId\t\t-7\r\n"
    "\r\n"
    "WindowSavedPosition AQID\r\n";

TEST_F(ClientPreferencesBaseTest, DefaultPathIsInTheProductFolder) {
    EXPECT_EQ(Path().View(), m_temp / "Morvith/Vethra Valdrenn/preferences_client.dat");
}

TEST_F(ClientPreferencesBaseTest, LoadTakesEachLineAsWritten) {
    // Lines are taken in pieces of at most 1024 characters. "ScreenshotPath " uses 15 of them, so
    // the value keeps 1009 of its 1100 x's; the other 91 form a piece without a separator and
    // change nothing.
    const std::string longValue(1100, 'x');
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        std::string formatted;
    };
    // Each row gives the file's text, the item to look up and what it must then show. A value that
    // is refused, empty or missing leaves the item at its default, as with WindowMode 2, /pictures
    // and -1, while a brightness of 300 is accepted and clamped to 100. Key case is ignored but
    // the word true is case-sensitive.
    const Case cases[] = {
        {"case-blind key, clamped", "brightness 300", "Brightness", "100"},
        {"tab and an unclosed quote", "Brightness\t'42", "Brightness", "42"},
        {"either quote closes", "Brightness \"42' 7", "Brightness", "42"},
        {"refused value keeps the item", "WindowMode 3", "WindowMode", "2"},
        {"true", "HideUserName true", "HideUserName", "1"},
        {"TRUE is false", "HideUserName TRUE", "HideUserName", "0"},
        {"nothing after the separator", "ScreenshotPath ", "ScreenshotPath", "/pictures"},
        {"an empty quoted value", "ScreenshotPath ''", "ScreenshotPath", "/pictures"},
        {"blanks then trailing spaces kept", "ScreenshotPath \t /a b  ", "ScreenshotPath",
         "/a b  "},
        {"no separator", "LastWorldId", "LastWorldId", "-1"},
        {"unknown key", "Unknown 5\nBrightness 9", "Brightness", "9"},
        {"blob", "WindowSavedPosition AQID", "WindowSavedPosition", "AQID"},
        {"a line longer than a piece", "ScreenshotPath " + longValue, "ScreenshotPath",
         std::string(1024 - 15, 'x')},
        {"empty lines do not stop the reading", "\n\n\nBrightness 9", "Brightness", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(Current(), c.text);
        // Reading happens during construction, so each row needs its file written first and a new
        // set.
        TestClientPreferences prefs(Access::Full, Path());
        Preference* item = prefs.findByName(c.key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->format(), c.formatted);
    }
}

TEST_F(ClientPreferencesBaseTest, FullSetWritesOnlyItsItemsInNameOrder) {
    WriteFileText(Current(), Fixture);
    TestClientPreferences prefs(Access::Full, Path());
    EXPECT_EQ(ReadFileText(Current()), Fixture);  // loading writes nothing
    EXPECT_TRUE(prefs.isChanged());
    prefs.update();  // a new set saves once
    EXPECT_FALSE(prefs.isChanged());
    // The rewrite loses whatever the set does not hold: Unknown_Key, the text after the closing
    // quote and the original order. The refused window mode 3 is saved as the default 2, and the
    // empty ScreenshotPath as /pictures.
    EXPECT_EQ(ReadFileText(Current()),
              "Brightness 100\r\n"
              "CachedUserName Ann Smith\r\n"
              "HideUserName 1\r\n"
              "LastWorldId -7\r\n"
              "MuteTitleScreen 0\r\n"
              "ScreenshotPath /pictures\r\n"
              "TermsAndPrivacy 0\r\n"
              "UIQuality 1\r\n"
              "WindowMode 2\r\n"
              "WindowSavedPosition AQID\r\n");

    // Nothing changed: no save. A change: the next update saves.
    WriteFileText(Current(), "edited by hand");
    prefs.update();
    EXPECT_EQ(ReadFileText(Current()), "edited by hand");
    // Notify::No still marks the set as changed, which the save in the next update depends on.
    ASSERT_TRUE(prefs.uiQuality.set(2, Notify::No));
    prefs.update();
    EXPECT_NE(ReadFileText(Current()).find("UIQuality 2\r\n"), std::string::npos);
}

TEST_F(ClientPreferencesBaseTest, RestrictedSetRewritesOnlyItsOwnLine) {
    // The added line spells the owned key in lower case, to show which lines a restricted save
    // replaces.
    WriteFileText(Current(), std::string(Fixture) + "windowsavedposition AQID\r\n");
    TestClientPreferences prefs(Access::Restricted, Path());
    EXPECT_EQ(prefs.brightness.value(), 55);  // not an owned key: not read
    EXPECT_EQ(prefs.windowSavedPosition.value(), (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_TRUE(prefs.windowSavedPosition.set({9, 9}, Notify::No));
    ASSERT_TRUE(prefs.save());
    // The owned line moves to the top, and CQk= is base64 for the bytes 9, 9. Other lines keep
    // their text, even values a full set would refuse, but all now end in CR LF. The blank line
    // and the valueless ScreenshotPath are dropped. The key is matched by exact case here, so the
    // lower-case line survives.
    EXPECT_EQ(ReadFileText(Current()),
              "WindowSavedPosition CQk=\r\n"
              "brightness 300\r\n"
              "HideUserName 1\r\n"
              "WindowMode 3\r\n"
              "Unknown_Key some value\r\n"
              "CachedUserName \"Ann Smith\" trailing\r\n"
              "LastWorldId\t\t-7\r\n"
              "windowsavedposition AQID\r\n");
}

TEST_F(ClientPreferencesBaseTest, SaveStoppedBeforeTheRenameLeavesTheOldFileWhole) {
    WriteFileText(Current(), Fixture);
    TestClientPreferences prefs(Access::Full, Path());
    ASSERT_TRUE(prefs.brightness.set(10, Notify::No));
    // A hook returning false makes the save fail at the point where the new file would take the
    // old one's name.
    ReplacementFile::SetBeforeRenameHook([] { return false; });
    EXPECT_FALSE(prefs.save());
    prefs.update();
    EXPECT_FALSE(prefs.isChanged());  // cleared all the same; the next change tries again
    EXPECT_EQ(ReadFileText(Current()), Fixture);
    // One entry in the folder means the failed saves left no temporary file beside the
    // preferences.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path().GetParent().CStr()),
                            std::filesystem::directory_iterator()),
              1);
    ReplacementFile::SetBeforeRenameHook(nullptr);
    ASSERT_TRUE(prefs.brightness.set(11, Notify::No));
    prefs.update();
    // rfind with position 0 can match only at the start, so this checks that the file begins with
    // the new line.
    EXPECT_EQ(ReadFileText(Current()).rfind("Brightness 11\r\n", 0), 0u);
}

// The blocks share one folder and run in order, each relying on what the earlier ones removed or
// left behind. A current file left over would be read first and hide the older file under test.
TEST_F(ClientPreferencesBaseTest, BuildingFindsTheFileOrWritesTheDefaults) {
    {
        SCOPED_TRACE("no file at all: the defaults are written");
        TestClientPreferences prefs(Access::Full, Path());
        EXPECT_NE(ReadFileText(Current()).find("Brightness 55\r\n"), std::string::npos);
        std::filesystem::remove(Current());
    }
    {
        SCOPED_TRACE("restricted, no file: only its own line");
        TestClientPreferences prefs(Access::Restricted, Path());
        // A restricted set writes its line even when the value is empty, keeping the separator.
        EXPECT_EQ(ReadFileText(Current()), "WindowSavedPosition \r\n");
        std::filesystem::remove(Current());
    }
    {
        SCOPED_TRACE("older text file: read, and left alone");
        WriteFileText(OlderClientFile(), "Brightness 12\r\n");
        TestClientPreferences prefs(Access::Full, Path());
        EXPECT_EQ(prefs.brightness.value(), 12);
        // Reading an older file does not create the current one; that waits for the first update.
        EXPECT_FALSE(std::filesystem::exists(Current()));
        prefs.update();
        EXPECT_NE(ReadFileText(Current()).find("Brightness 12\r\n"), std::string::npos);
        EXPECT_EQ(ReadFileText(OlderClientFile()), "Brightness 12\r\n");
        std::filesystem::remove(Current());
        std::filesystem::remove(OlderClientFile());
    }
    {
        SCOPED_TRACE("older combined file: imported");
        // The explicit length is needed because the second byte is NUL, where a plain C string
        // would end. The bytes are version 2, a header byte and MuteTitleScreen on.
        WriteFileText(OlderCombinedFile(), std::string("\x02\x00\x01", 3));
        TestClientPreferences prefs(Access::Full, Path());
        EXPECT_TRUE(prefs.muteTitleScreen.value());
        EXPECT_FALSE(std::filesystem::exists(Current()));
    }
    {
        SCOPED_TRACE("older combined file, restricted: nothing imported, nothing written");
        // The combined file from the previous block is still there, and that block never called
        // update, so no current file exists either.
        TestClientPreferences prefs(Access::Restricted, Path());
        EXPECT_FALSE(prefs.muteTitleScreen.value());
        EXPECT_FALSE(std::filesystem::exists(Current()));
    }
    {
        SCOPED_TRACE("empty older combined file: the import fails and the defaults are written");
        WriteFileText(OlderCombinedFile(), "");
        TestClientPreferences prefs(Access::Full, Path());
        EXPECT_TRUE(std::filesystem::exists(Current()));
    }
}

// Returns void because the ASSERT macros leave the function with a plain return; the caller turns
// any recorded failure into an exit code.
void FirstStartWritesTheFileASecondReadsIt() {
    mrth::test::TempDir temp;
    mrth::test::ScopedEnvironment env;
    env.Set("HOME", temp / "home");
    env.Set("XDG_CACHE_HOME", temp / "cache");
    env.Set("XDG_DATA_HOME", temp / "data");
    env.Set("XDG_CONFIG_HOME", temp / "config");
    // The data folder is expected under XDG_DATA_HOME, not under HOME, which points elsewhere on
    // purpose.
    const std::string file = temp / "data/Morvith/Vethra Valdrenn/preferences_client.dat";
    // The child reports through its return value: 1 for a wrong path or a file not written at
    // construction, 2 for a refused value. The update is what puts 70 on disk before the process
    // ends.
    mrth::test::ForkedProcess first([&file](mrth::test::ForkedProcess::Channel&) {
        TestClientPreferences prefs(Access::Full, ClientPreferencesBase::defaultPath());
        if (prefs.path().View() != file || !std::filesystem::exists(file)) return 1;
        if (!prefs.brightness.set(70, Notify::Yes)) return 2;
        prefs.update();
        return 0;
    });
    ASSERT_EQ(first.Wait(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits: owner read and write for the
    // file, and owner-only access for its folder below.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((temp / "data/Morvith/Vethra Valdrenn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    mrth::test::ForkedProcess second([](mrth::test::ForkedProcess::Channel&) {
        TestClientPreferences prefs(Access::Full, ClientPreferencesBase::defaultPath());
        // The default brightness is 55, so 70 can only have come from the first process's file.
        return prefs.brightness.value() == 70 ? 0 : 1;
    });
    EXPECT_EQ(second.Wait(), 0);
}

// A new user's first start and second start, each a process of its own with
// the folders taken from a temporary HOME and XDG environment. The test runs
// in a fresh run of this program: the folders are process-wide, and other
// tests of this program set them.
TEST(ClientPreferencesBaseStart, FirstStartWritesTheFileASecondReadsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failures recorded in the child are not seen by the parent's test, so HasFailure is
    // translated into exit code 1, which the expected code 0 rejects.
    EXPECT_EXIT(
        {
            FirstStartWritesTheFileASecondReadsIt();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mrth::tarnwick
