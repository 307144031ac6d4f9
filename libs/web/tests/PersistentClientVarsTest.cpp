/*
 * Checks how client variables and string lists are kept in memory, written to a preferences file
 * and read back. A small builder spells out file images byte by byte, which are either compared
 * with what a save wrote or placed on disk for a new store to load. The fixture supplies a
 * temporary folder, a clock the tests move by hand and a cleared account id. The later tests
 * follow the rules on when a save is due, what a login drops, and which account's folder receives
 * the values.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileLocations.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Big-endian fields of a fixture file.
class FileBytes {
public:
    // Keeps only the low 8 bits, which lets u16 pass its value on unmasked. Each writer returns
    // the builder so that a whole file reads as one chain.
    FileBytes& u8(int value) {
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    FileBytes& u16(int value) { return u8(value >> 8).u8(value); }
    FileBytes& i32(std::int32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
    // The terminating zero byte is part of the format; raw() leaves it out, so a test can end a
    // file in the middle of a text.
    FileBytes& text(const std::string& cp1252) {
        m_bytes.insert(m_bytes.end(), cp1252.begin(), cp1252.end());
        return u8(0);
    }
    FileBytes& raw(const std::string& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

using test::ReadFileBytes;
using test::WriteFileBytes;

// Variables 5, 6 and 7 and list 2 are persistent, of 10 variables and 4 lists.
ClientVarDefinitions Definitions() {
    ClientVarDefinitions definitions;
    definitions.variablePersistent.assign(10, false);
    definitions.variablePersistent[5] = true;
    definitions.variablePersistent[6] = true;
    definitions.variablePersistent[7] = true;
    definitions.transientTextCount = 3;
    definitions.listPersistent = {false, false, true, false};
    return definitions;
}

class PersistentClientVarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file locations and the account id are set through free functions and not through the
        // store, so both are put in a known state before a store is built.
        ASSERT_TRUE(
            SetFileLocations(FilePath(m_temp / "Morvith"), FilePath(m_temp / "random.dat")));
        ClearUserAccountId();
    }
    void TearDown() override { ClearUserAccountId(); }

    std::unique_ptr<PersistentClientVars> Open(const std::string& folder) {
        // The clock callback reads m_nowMs through the fixture at each call, so a test can move
        // time after opening. The store must not outlive the fixture.
        return std::make_unique<PersistentClientVars>(Definitions(), 0, FilePath(folder),
                                                      [this] { return m_nowMs; });
    }
    std::string Users() const { return m_temp / "Morvith/Vethra Valdrenn/users"; }

    mrth::test::TempDir m_temp;
    std::int64_t m_nowMs = 1'700'000'000'000;
};

TEST_F(PersistentClientVarsTest, SavesPersistentValuesAtTheirExactSizeAndReadsThemBack) {
    const std::string folder = Users() + "/42";
    {
        auto vars = Open(folder);
        vars->setInt(5, 7);
        vars->setString(6, "caf\xc3\xa9");  // UTF-8 in the program, CP1252 in the file
        vars->setInt(1, 9);                 // not persistent
        vars->setInt(50, 3);                // no definition
        // getList returns a pointer to the store's own list, so filling texts here changes what
        // the save writes.
        vars->getList(2)->texts = {"a", "b"};
        vars->getList(3)->texts = {"c"};  // written whatever its flag
        vars->getList(1);                 // empty: left out
        ASSERT_TRUE(vars->save());
    }
    // Version 3, then two variables as id, type and value (type 0 is an integer, type 2 a text),
    // then two lists as id, count and texts. Variables 1 and 50 and the empty list 1 are absent,
    // which makes 34 bytes in all.
    const Bytes expected = FileBytes()
                               .u8(3)
                               .u16(2)
                               .u16(5)
                               .u8(0)
                               .i32(7)
                               .u16(6)
                               .u8(2)
                               .text("caf\xe9")
                               .u16(2)
                               .u16(2)
                               .u16(2)
                               .text("a")
                               .text("b")
                               .u16(3)
                               .u16(1)
                               .text("c")
                               .bytes();
    EXPECT_EQ(ReadFileBytes(folder + "/preferences2.dat"), expected);

    auto again = Open(folder);
    EXPECT_EQ(again->getInt(5), 7);
    EXPECT_EQ(again->getString(6), "caf\xc3\xa9");
    // -1 is the answer for an integer that is missing or of another type; for a text it is the
    // empty string.
    EXPECT_EQ(again->getInt(6), -1);  // a text is no integer
    EXPECT_EQ(again->getString(5), "");
    EXPECT_EQ(again->getInt(1), -1);
    EXPECT_EQ(again->getInt(50), -1);
    EXPECT_EQ(again->getList(2)->texts, (Texts{"a", "b"}));
    EXPECT_FALSE(again->getList(2)->changed);
    EXPECT_TRUE(again->getList(3)->texts.empty());  // not persistent: not taken
    // Four lists are defined, so the valid ids are 0 to 3 and both neighbours of that range give
    // null.
    EXPECT_EQ(again->getList(4), nullptr);
    EXPECT_EQ(again->getList(-1), nullptr);
    EXPECT_FALSE(again->needsSave());
}

TEST_F(PersistentClientVarsTest, ReadsEachVersionAndStopsAtBadRecords) {
    const Bytes lists = FileBytes().u16(1).u16(2).u16(2).text("a").text("b").bytes();
    // The same body under any version byte, so the version 3 and version 4 cases differ in their
    // first byte alone.
    const auto v3 = [&lists](int version) {
        Bytes bytes =
            FileBytes().u8(version).u16(2).u16(5).u8(0).i32(7).u16(6).u8(2).text("t").bytes();
        bytes.insert(bytes.end(), lists.begin(), lists.end());
        return bytes;
    };
    // The expected values of variables 5, 6 and 7 and of list 2. For the integers -1 means not
    // loaded, which is why seven defaults to it.
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t five;
        std::string six;
        Texts two;
        std::int32_t seven = -1;
    };
    // Records are taken in order until one cannot be read. What came before it stays and
    // everything after it is lost, including the lists: with type 1 in the third record, 5 and 6
    // are kept but list 2 stays empty. A count larger than the file is no reason to refuse it: 9
    // records are announced, one is present, and variable 7 still becomes 3.
    const Case cases[] = {
        {"version 0: untyped records, then pairs",
         FileBytes().u8(0).u16(2).u16(5).i32(7).u16(1).i32(4).u16(1).u16(3).text("x").bytes(),
         7,
         "",
         {}},
        {"version 1", FileBytes().u8(1).u16(1).u16(5).i32(7).u16(0).bytes(), 7, "", {}},
        {"version 2: typed, no lists",
         FileBytes().u8(2).u16(2).u16(5).u8(0).i32(7).u16(6).u8(2).text("t").u16(1).bytes(),
         7,
         "t",
         {}},
        {"version 3", v3(3), 7, "t", {"a", "b"}},
        {"version 4 is not read", v3(4), -1, "", {}},
        {"an unknown type in the third record keeps the first two",
         FileBytes()
             .u8(3)
             .u16(3)
             .u16(5)
             .u8(0)
             .i32(7)
             .u16(6)
             .u8(2)
             .text("t")
             .u16(7)
             .u8(1)
             .i32(1)
             .u16(1)
             .u16(2)
             .u16(1)
             .text("z")
             .bytes(),
         7,
         "t",
         {}},
        {"cut inside a text",
         FileBytes().u8(3).u16(2).u16(5).u8(0).i32(7).u16(6).u8(2).raw("ab").bytes(),
         7,
         "",
         {}},
        {"cut inside an integer",
         FileBytes().u8(3).u16(2).u16(5).u8(0).i32(7).u16(7).u8(0).u16(0).bytes(),
         7,
         "",
         {}},
        {"a list cut inside its texts is not taken",
         FileBytes()
             .u8(3)
             .u16(1)
             .u16(5)
             .u8(0)
             .i32(7)
             .u16(1)
             .u16(2)
             .u16(3)
             .text("a")
             .text("b")
             .bytes(),
         7,
         "",
         {}},
        {"ids without a persistent flag are not taken",
         FileBytes()
             .u8(3)
             .u16(3)
             .u16(1)
             .u8(0)
             .i32(1)
             .u16(9)
             .u8(0)
             .i32(1)
             .u16(700)
             .u8(0)
             .i32(1)
             .u16(2)
             .u16(3)
             .u16(1)
             .text("x")
             .u16(2)
             .u16(1)
             .text("y")
             .bytes(),
         -1,
         "",
         {"y"}},
        {"two bytes", FileBytes().u8(3).u8(0).bytes(), -1, "", {}},
        {"more records than the file holds",
         FileBytes().u8(3).u16(9).u16(7).u8(0).i32(3).bytes(),
         -1,
         "",
         {},
         3},
    };
    const std::string folder = Users();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is replaced before each Open because a new store has its values as soon as it
        // is built, with no separate load call.
        WriteFileBytes(folder + "/preferences2.dat", c.bytes);
        auto vars = Open(folder);
        EXPECT_EQ(vars->getInt(5), c.five);
        EXPECT_EQ(vars->getString(6), c.six);
        EXPECT_EQ(vars->getInt(7), c.seven);
        EXPECT_EQ(vars->getList(2)->texts, c.two);
        // Loading is not a change, even when the file was cut short or of an unread version;
        // otherwise the next due save would overwrite it.
        EXPECT_FALSE(vars->needsSave());
    }
}

TEST_F(PersistentClientVarsTest, OlderNameIsReadWhenTheFileIsMissing) {
    // The older file lies directly in the temporary folder, not in the users folder the store is
    // opened on, and it holds the version 2 layout.
    WriteFileBytes(m_temp / "Morvithmorvith_LIVE_preferences2.dat",
                   FileBytes().u8(2).u16(1).u16(5).u8(0).i32(11).bytes());
    EXPECT_EQ(Open(Users())->getInt(5), 11);
    EXPECT_STREQ(PersistentClientVars::buildTypeName(3), "BUILDLIVE");
    // A negative number and one past the known types have different fallback names.
    EXPECT_STREQ(PersistentClientVars::buildTypeName(-1), "ERROR");
    EXPECT_STREQ(PersistentClientVars::buildTypeName(7), "INVALID");
}

TEST_F(PersistentClientVarsTest, SaveIsDueAMinuteAfterTheLast) {
    const std::string file = Users() + "/preferences2.dat";
    auto vars = Open(Users());
    vars->setInt(1, 3);
    vars->setString(6, "text");
    EXPECT_FALSE(vars->needsSave()) << "neither a transient integer nor a text marks a change";
    vars->setInt(5, 1);
    EXPECT_TRUE(vars->needsSave());
    vars->saveIfDue();  // never saved before: due at once
    EXPECT_FALSE(vars->needsSave());
    ASSERT_TRUE(std::filesystem::exists(file));

    vars->setInt(5, 2);
    // Exactly the interval is not enough: the save needs strictly more time than that. The file
    // therefore still holds 1 here, and one further millisecond lets the 2 through.
    m_nowMs += PersistentClientVars::SaveIntervalMs;
    vars->saveIfDue();
    EXPECT_TRUE(vars->needsSave());
    EXPECT_EQ(Open(Users())->getInt(5), 1);
    m_nowMs += 1;
    vars->saveIfDue();
    EXPECT_FALSE(vars->needsSave());
    EXPECT_EQ(Open(Users())->getInt(5), 2);
    // The text marked no change itself; it went to disk with the save that the integer made due.
    EXPECT_EQ(Open(Users())->getString(6), "text");

    // A changed list keeps asking for saves: the scripts own its mark.
    StringList* list = vars->getList(2);
    list->texts.push_back("q");
    list->changed = true;
    m_nowMs += PersistentClientVars::SaveIntervalMs + 1;
    vars->saveIfDue();
    // The save did write the list, as the next line shows, but it leaves changed set, so the store
    // still reports a save as needed.
    EXPECT_TRUE(vars->needsSave());
    EXPECT_EQ(Open(Users())->getList(2)->texts, Texts{"q"});
}

TEST_F(PersistentClientVarsTest, FailedSaveStaysPending) {
    // No folder can be created where a regular file has the same name, so the save has nowhere to
    // write.
    WriteFileBytes(m_temp / "blocked", {1});  // a file where the folder should be
    auto vars = Open(m_temp / "blocked");
    vars->setInt(5, 1);
    EXPECT_FALSE(vars->save());
    // A failed attempt must not clear the change mark, or the value would be lost without another
    // try.
    vars->saveIfDue();
    EXPECT_TRUE(vars->needsSave());
}

TEST_F(PersistentClientVarsTest, LoginDropsTransientValuesAndKeepsLists) {
    auto vars = Open(Users());
    vars->setInt(1, 3);
    vars->setInt(5, 7);
    vars->setString(6, "kept");
    vars->setString(2, "dropped");
    vars->setInt(50, 8);  // no definition: not below the count, kept
    // A negative id has no definition either, but unlike 50 it is below the count and so is
    // dropped.
    vars->setInt(-4, 1);
    vars->transientTexts()[1] = "transient";
    vars->getList(0)->texts = {"list"};
    vars->resetTransient();
    EXPECT_EQ(vars->getInt(1), -1);
    EXPECT_EQ(vars->getString(2), "");
    EXPECT_EQ(vars->getInt(-4), -1);
    EXPECT_EQ(vars->getInt(5), 7);
    EXPECT_EQ(vars->getString(6), "kept");
    EXPECT_EQ(vars->getInt(50), 8);
    // The texts are emptied but their number stays at the defined three, so indexes remain valid
    // after a login.
    EXPECT_EQ(vars->transientTexts(), (Texts{"", "", ""}));
    // List 0 has no persistent flag and still survives: the reset does not touch lists at all.
    EXPECT_EQ(vars->getList(0)->texts, Texts{"list"});
}

// Two accounts on one computer, then a restart: each account's values stay
// in its own folder.
TEST_F(PersistentClientVarsTest, AccountsKeepTheirOwnValues) {
    const std::string fileA = Users() + "/111/preferences2.dat";
    const std::string fileB = Users() + "/222/preferences2.dat";
    {
        auto vars = Open(Users());  // built before any login
        SetUserAccountId(111);
        // The account id has to be set first, because loginCompleted picks the folder from it.
        vars->loginCompleted();
        EXPECT_EQ(vars->userFolder().View(), Users() + "/111");
        vars->setInt(5, 7);
        vars->getList(2)->texts = {"a"};
        vars->getList(2)->changed = true;
        // The first save is due at once and writes 7 and the list. The clock then stands still, so
        // the 8 set next stays in memory only.
        vars->saveIfDue();
        vars->setInt(5, 8);    // not due yet
        ClearUserAccountId();  // logout

        SetUserAccountId(222);
        // Changing accounts first writes the waiting 8 to the folder of 111 and then replaces the
        // values with those of 222. The restart below reads that 8 back.
        vars->loginCompleted();
        EXPECT_EQ(vars->getInt(5), -1);
        EXPECT_TRUE(vars->getList(2)->texts.empty());
        EXPECT_FALSE(vars->needsSave());
        vars->setInt(5, 9);
        ClearUserAccountId();
        // The client stops after the logout: the save still goes to B.
        ASSERT_TRUE(vars->needsSave());
        // The store keeps the folder chosen at login, so a cleared account id does not redirect
        // this save to the shared folder.
        ASSERT_TRUE(vars->save());
    }
    EXPECT_FALSE(std::filesystem::exists(Users() + "/preferences2.dat"));
    struct stat st {};
    ASSERT_EQ(::stat(fileA.c_str(), &st), 0);
    // The mask removes the file type bits. The file and its folder must be open to their owner
    // alone.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((Users() + "/111").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Only variable 5 and a list count of zero: nothing of account 111 has carried over.
    EXPECT_EQ(ReadFileBytes(fileB), FileBytes().u8(3).u16(1).u16(5).u8(0).i32(9).u16(0).bytes());

    auto restarted = Open(Users());
    // Before a login the store reads the shared folder, where no file was written.
    EXPECT_EQ(restarted->getInt(5), -1);
    SetUserAccountId(111);
    restarted->loginCompleted();
    EXPECT_EQ(restarted->getInt(5), 8);
    EXPECT_EQ(restarted->getList(2)->texts, Texts{"a"});
    SetUserAccountId(222);
    restarted->loginCompleted();
    EXPECT_EQ(restarted->getInt(5), 9);
    EXPECT_TRUE(restarted->getList(2)->texts.empty());
    // The same account again keeps what is in memory.
    restarted->setInt(6, 1);
    restarted->loginCompleted();
    EXPECT_EQ(restarted->getInt(6), 1);
}

}  // namespace
}  // namespace mrth::tarnwick
