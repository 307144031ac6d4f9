/*
 * Checks how importLegacy reads the older combined preferences file, using files built byte by
 * byte from a table of fields. Fields supplies the table, FileOf lays out one version's bytes and
 * notes where each field ends, and ExpectFields compares the named items with the table's text or
 * with a fresh set's defaults. Hand-written byte lists then cover refused access, out-of-range
 * values and bad counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileLocations.h"
#include "testsupport/TempDir.h"
#include "web/tests/TestClientPreferences.h"

namespace mrth::tarnwick {
namespace {

using Access = ClientPreferencesBase::Access;

// One field of the older combined file: the lowest version that has it, its
// bytes, and the value its item then shows (empty: a field that is skipped).
struct Field {
    int sinceVersion;  // present when the version byte is above this
    std::vector<std::uint8_t> bytes;
    const char* item;
    const char* formatted;
};

// Rows stand in file order, which FileOf copies, and not in version order: WindowMode (above 3)
// precedes the trust pairs (above 2). The pairs are a count byte of 2 followed by two runs of
// eight bytes. LastWorldId is big-endian: 0x00000136 is 310.
std::vector<Field> Fields() {
    return {
        {1, {1}, "MuteTitleScreen", "1"},
        {3, {1}, "WindowMode", "1"},
        {2, {2, 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4, 3, 2, 1}, "", ""},  // two trust pairs
        {4, {'A', 'n', 'n', 0xE9, 0}, "CachedUserName", "Ann\xc3\xa9"},    // CP1252 to UTF-8
        {5, {1}, "HideUserName", "1"},
        {6, {0x55}, "", ""},
        {7, {'/', 's', 'h', 'o', 't', 's', 0}, "ScreenshotPath", "/shots"},
        {8, {30, 9, 9, 9}, "Brightness", "70"},
        {9, {0x00, 0x00, 0x01, 0x36}, "LastWorldId", "310"},
        {10, {2}, "UIQuality", "2"},
        {11, {5}, "TermsAndPrivacy", "5"},
    };
}

// The file of a version, and for each field the file length that holds it
// whole (0 when the version has no such field).
std::vector<std::uint8_t> FileOf(int version, std::vector<std::size_t>& ends) {
    // Two header bytes come first, so field data starts at offset 2. In version 2 only
    // MuteTitleScreen is present, and its end is 3.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(version), 0x77};
    ends.clear();
    for (const Field& field : Fields()) {
        if (version > field.sinceVersion) {
            bytes.insert(bytes.end(), field.bytes.begin(), field.bytes.end());
            ends.push_back(bytes.size());
        } else {
            // Zero keeps ends parallel to Fields and cannot be a real end, because the header
            // already takes two bytes.
            ends.push_back(0);
        }
    }
    return bytes;
}

void ExpectFields(TestClientPreferences& prefs, const std::vector<std::size_t>& ends,
                  std::size_t length) {
    TestClientPreferences defaults(Access::Full, FilePath());
    const std::vector<Field> fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].item[0] == '\0') continue;
        SCOPED_TRACE(fields[i].item);
        // A field counts only when its last byte lies within length; one cut a byte short must
        // still show the default.
        const bool applied = ends[i] != 0 && ends[i] <= length;
        const std::string expected =
            applied ? fields[i].formatted : defaults.findByName(fields[i].item)->format();
        EXPECT_EQ(prefs.findByName(fields[i].item)->format(), expected);
    }
}

class ClientPreferencesBaseLegacyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            SetFileLocations(FilePath(m_temp / "Morvith"), FilePath(m_temp / "random.dat")));
    }
    mrth::test::TempDir m_temp;
};

TEST_F(ClientPreferencesBaseLegacyTest, EachVersionReadsItsFields) {
    // Versions 0 and 1 hold just the header and still import successfully. Version 12 is the first
    // with every field, and 13 must read the same way.
    for (int version = 0; version <= 13; ++version) {
        SCOPED_TRACE(version);
        std::vector<std::size_t> ends;
        const std::vector<std::uint8_t> bytes = FileOf(version, ends);
        TestClientPreferences prefs(Access::Full, FilePath());
        EXPECT_TRUE(prefs.importLegacy(bytes));
        ExpectFields(prefs, ends, bytes.size());
    }
}

TEST_F(ClientPreferencesBaseLegacyTest, FileCutShortAppliesWhatItHolds) {
    std::vector<std::size_t> ends;
    const std::vector<std::uint8_t> full = FileOf(12, ends);
    // Starts at 1 because an empty file is a failure, checked below; a lone version byte still
    // succeeds.
    for (std::size_t length = 1; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly that length, so a read past it is a read past the data.
        const std::vector<std::uint8_t> cut(full.begin(),
                                            full.begin() + static_cast<std::ptrdiff_t>(length));
        TestClientPreferences prefs(Access::Full, FilePath());
        EXPECT_TRUE(prefs.importLegacy(cut));
        ExpectFields(prefs, ends, length);
    }
}

TEST_F(ClientPreferencesBaseLegacyTest, RefusedAndOddFields) {
    {
        SCOPED_TRACE("empty file fails");
        TestClientPreferences prefs(Access::Full, FilePath());
        EXPECT_FALSE(prefs.importLegacy({}));
    }
    {
        SCOPED_TRACE("restricted imports nothing");
        TestClientPreferences prefs(Access::Restricted, FilePath());
        // Version 2 with MuteTitleScreen set, so a false value afterwards comes from the
        // restricted access and not from the data.
        const std::vector<std::uint8_t> bytes{2, 0, 1};
        EXPECT_TRUE(prefs.importLegacy(bytes));
        EXPECT_FALSE(prefs.muteTitleScreen.value());
    }
    {
        SCOPED_TRACE("out-of-range window mode and quality are not applied");
        TestClientPreferences prefs(Access::Full, FilePath());
        // After the header: mute 0, window mode 3, no pairs, empty name, hide 0, one skipped byte,
        // empty path, four brightness bytes, four world id bytes, quality 7. World id 0 and
        // brightness 100 below show that reading stayed aligned after the refused mode.
        std::vector<std::uint8_t> bytes{11, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
        EXPECT_TRUE(prefs.importLegacy(bytes));
        EXPECT_EQ(prefs.windowMode.value(), 2);
        EXPECT_EQ(prefs.uiQuality.value(), 1);
        EXPECT_EQ(prefs.lastWorldId.value(), 0);
        EXPECT_EQ(prefs.brightness.value(), 100);
    }
    {
        SCOPED_TRACE("a negative pair count stops the import");
        TestClientPreferences prefs(Access::Full, FilePath());
        // 0xFF is -1 as a signed byte. Version 5 does include the user name, so its staying empty
        // shows the stop, while the two fields before the count are kept.
        const std::vector<std::uint8_t> bytes{5, 0, 1, 1, 0xFF, 'B', 'o', 'b', 0};
        EXPECT_TRUE(prefs.importLegacy(bytes));
        EXPECT_TRUE(prefs.muteTitleScreen.value());
        EXPECT_EQ(prefs.windowMode.value(), 1);
        EXPECT_EQ(prefs.cachedUserName.value(), "");
    }
    {
        SCOPED_TRACE("a pair count past the data stops the import");
        TestClientPreferences prefs(Access::Full, FilePath());
        // 100 pairs of eight bytes would need 800 bytes, and four remain.
        const std::vector<std::uint8_t> bytes{5, 0, 1, 1, 100, 'B', 'o', 'b', 0};
        EXPECT_TRUE(prefs.importLegacy(bytes));
        EXPECT_EQ(prefs.cachedUserName.value(), "");
    }
}

}  // namespace
}  // namespace mrth::tarnwick
