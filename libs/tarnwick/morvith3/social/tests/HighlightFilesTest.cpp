// The highlight files: what the store writes for its saved slots, when a
// file goes, a failed write that keeps the old file and the pending change,
// and the reader over files the builder makes (names, headers, records).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "highlightfiles/FakeHighlightHost.h"
#include "highlightfiles/HighlightFileBuilder.h"
#include "platform/ReplacementFile.h"
#include "tarnwick/morvith3/social/HighlightRecordReader.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/Fifo.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

using test::EncodeHighlightFile;
using test::HighlightFileBlock;
using test::HighlightFileKind;
using test::HighlightFileName;

// Each test slot gets this style with colour 1, width 1 and alpha 0. The Saved bit decides whether
// a slot's keys reach the files: a key put in a slot without it changes nothing on disk by itself.
constexpr std::uint16_t Saved = HighlightStyle::OutlineTile | HighlightStyle::Saved;

// Binary mode keeps the line ends as they are on disk, so the expected strings compare byte for
// byte. A file that is not there reads as an empty string, not as an error, so absence has to be
// tested with exists().
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test drives one store over a temporary user folder and compares the bytes on disk with what
// the store reports. Files get there in two ways: store.save() writes them, or write() puts
// builder text there for loadAll() to read.
class HighlightFilesTest : public ::testing::Test {
protected:
    HighlightFilesTest() {
        store.useUserFolder(FilePath(user.Path()));
        // The region's corner is the corner of map square 50_50, since 3200 = 50 * 64. File names
        // and the offsets in records below all follow from that division by 64.
        store.setRegion(3200, 3200);
    }
    // The hook belongs to the class, not to one object. An ASSERT that ends a test early would
    // otherwise leave it set, and the saves of later tests in the process would fail.
    ~HighlightFilesTest() override { ReplacementFile::SetBeforeRenameHook(nullptr); }

    std::string folder() const { return user / HighlightStore::FolderName; }
    std::string file(const std::string& name) const { return folder() + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    // ASSERT_TRUE leaves only this helper, not the calling test: a failed write marks the test as
    // failed, but its remaining lines still run.
    void write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(test::WriteHighlightFile(folder(), name, text));
    }
    void saveSlot(HighlightKind kind, std::int32_t slot) {
        ASSERT_TRUE(store.setSlotStyle(kind, slot, 1, 1, 0, Saved));
    }

    test::TempDir user;
    test::FakeHighlightHost host;
    // Declared after host because it is built from it; members are destroyed in reverse order, so
    // the store goes before the host and the temporary folder.
    HighlightStore store{host};
};

// Follows one save from the changes in memory to the files and back into a second store. It pins
// the file format, the split of tile records by map square, and the reset of the change counts.
TEST_F(HighlightFilesTest, SavedSlotsAreWrittenAsBlocksInSlotOrder) {
    saveSlot(HighlightKind::Loc, 4);
    store.setLocHighlight(1000, 4);
    store.setLocHighlight(2000, 6);  // a slot that is not saved
    // Three calls were made and one change is counted: styling the empty slot 4 and adding a key
    // to the unsaved slot 6 add nothing.
    EXPECT_EQ(store.changeCount(HighlightKind::Loc), 1);
    store.save();
    EXPECT_EQ(ReadWhole(file("loc.hl")), "4\n{\n    1000\n}\n");
    // The literal above fixes the format itself; this line ties the encoder to it, so later tests
    // can use the encoder for both input and expected text.
    EXPECT_EQ(ReadWhole(file("loc.hl")), EncodeHighlightFile({{4, {"1000"}}}));
    EXPECT_EQ(store.changeCount(HighlightKind::Loc), 0);

    // Every saved slot has a block, empty ones too; squares by their name.
    saveSlot(HighlightKind::Tile, 0);
    saveSlot(HighlightKind::Tile, 2);
    saveSlot(HighlightKind::LocAt, 1);
    // 3201 = 50 * 64 + 1 and 3265 = 51 * 64 + 1, so the key belongs in 50_51.thl as plane 1,
    // offset 1, offset 1. The LocAt key below lies at offsets 2 and 3 of square 50_50, with its id
    // as the last field.
    store.addTileHighlight(HighlightStore::packCoord(1, 3201, 3265), 2, false);
    store.addLocAtHighlight(77, HighlightStore::packCoord(0, 3202, 3203), 1, false);
    saveSlot(HighlightKind::Player, 0);
    store.setPlayerHighlight("Ann Lee", 0);
    store.setPlayerHighlight("Two\nlines", 0);  // would break its block
    saveSlot(HighlightKind::Group, 3);
    store.setGroupHighlight(HighlightGroup::parse("2|Guard*|Talk-to"), 3);
    store.save();
    EXPECT_EQ(ReadWhole(file("50_51.thl")), "0\n{\n}\n2\n{\n    1,1,1\n}\n");
    EXPECT_EQ(ReadWhole(file("50_50.lhl")), EncodeHighlightFile({{1, {"0,2,3,77"}}}));
    EXPECT_EQ(ReadWhole(file("player.hl")), EncodeHighlightFile({{0, {"Ann Lee"}}}));
    EXPECT_EQ(ReadWhole(file("groups.hl")),
              EncodeHighlightFile({{3, {test::HighlightGroupRecord(2, "Guard*", {"Talk-to"})}}}));
    for (std::int32_t kind = 0; kind < HighlightKindCount; ++kind)
        EXPECT_EQ(store.changeCount(static_cast<HighlightKind>(kind)), 0) << kind;
    EXPECT_TRUE(store.changedSquares(HighlightKind::Tile).empty());

    // What was written reads back into a fresh store.
    test::FakeHighlightHost otherHost;
    HighlightStore other(otherHost);
    // The second store shares only the folder with the first. None of its slots has been given a
    // style, so the checks below also show that keys load into slots without one.
    other.useUserFolder(FilePath(user.Path()));
    other.loadAll();
    EXPECT_TRUE(other.hasLocHighlight(1000, 4));
    EXPECT_FALSE(other.hasLocHighlight(2000, 6));
    EXPECT_TRUE(other.hasTileHighlight(HighlightStore::packCoord(1, 3201, 3265), 2, false));
    EXPECT_TRUE(other.hasLocAtHighlight(77, HighlightStore::packCoord(0, 3202, 3203), 1, false));
    EXPECT_TRUE(other.hasPlayerHighlight("Ann Lee", 0));
    EXPECT_TRUE(other.hasGroupHighlight(HighlightGroup::parse("2|Guard*|Talk-to"), 3));
    // Loading counts no change.
    EXPECT_EQ(other.changeCount(HighlightKind::Loc), 0);
}

// An empty block in a saved slot is not enough to keep a file: once its last key is gone, the next
// save deletes the file.
TEST_F(HighlightFilesTest, AFileGoesWithItsLastKey) {
    saveSlot(HighlightKind::Npc, 0);
    saveSlot(HighlightKind::Tile, 0);
    const std::int32_t tile = HighlightStore::packCoord(0, 3210, 3210);
    store.setNpcHighlight(12, 0);
    store.addTileHighlight(tile, 0, false);
    store.save();
    // Both files must exist first, or their absence after the second save would prove nothing
    // about deletion.
    ASSERT_TRUE(exists("npc.hl"));
    ASSERT_TRUE(exists("50_50.thl"));
    store.removeNpcHighlight(12, 0);
    store.removeTileHighlight(tile, 0, false);
    store.save();
    EXPECT_FALSE(exists("npc.hl"));
    EXPECT_FALSE(exists("50_50.thl"));

    // A square whose keys are all in unsaved slots is written empty.
    store.addTileHighlight(tile, 0, false);
    // Slot 5 is not saved, but its key still holds the square. With slot 0 emptied again the save
    // writes 50_50.thl with an empty block, where the same removal without the slot 5 key deleted
    // the file.
    store.addTileHighlight(tile, 5, false);
    store.removeTileHighlight(tile, 0, false);
    store.save();
    EXPECT_EQ(ReadWhole(file("50_50.thl")), "0\n{\n}\n");
}

// Covers both ways of tracking changes: Obj has one file for the kind, ObjAt one file per square
// with a list of changed squares. A failure must leave both as they were, so that a later save can
// try again.
TEST_F(HighlightFilesTest, AFailedWriteKeepsTheOldFileAndThePendingChange) {
    saveSlot(HighlightKind::Obj, 1);
    saveSlot(HighlightKind::ObjAt, 1);
    const std::int32_t tile = HighlightStore::packCoord(0, 3210, 3210);
    store.setObjHighlight(995, 1);
    store.addObjAtHighlight(995, tile, 1, false);
    store.save();
    const std::string before = ReadWhole(file("obj.hl"));

    store.setObjHighlight(996, 1);
    store.addObjAtHighlight(996, tile, 1, false);
    // Returning false makes the replacement fail just before its rename, after the new text was
    // prepared. The old files therefore have to survive, and the temporary ones have to be
    // removed.
    ReplacementFile::SetBeforeRenameHook([] { return false; });
    store.save();
    EXPECT_EQ(ReadWhole(file("obj.hl")), before);
    EXPECT_EQ(ReadWhole(file("50_50.ohl")), EncodeHighlightFile({{1, {"0,10,10,995"}}}));
    EXPECT_GT(store.changeCount(HighlightKind::Obj), 0);
    EXPECT_GT(store.changeCount(HighlightKind::ObjAt), 0);
    // Tile 3210, 3210 lies in square 50_50 at offset 10, 10, hence the record 0,10,10,995 above.
    // The square must stay listed, because that list tells the next save which files to write.
    const std::vector<HighlightStore::Square> pending{{50, 50}};
    EXPECT_EQ(store.changedSquares(HighlightKind::ObjAt), pending);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 2);

    ReplacementFile::SetBeforeRenameHook(nullptr);
    // No key changes between the failed save and this one, so the new records can only come from
    // the change that was kept pending.
    store.save();
    // The indent and the line end are part of the search text, so a whole record has to match. Its
    // position in the block is left open.
    EXPECT_NE(ReadWhole(file("obj.hl")).find("    996\n"), std::string::npos);
    EXPECT_NE(ReadWhole(file("50_50.ohl")).find("    0,10,10,996\n"), std::string::npos);
    EXPECT_EQ(store.changeCount(HighlightKind::Obj), 0);
    EXPECT_TRUE(store.changedSquares(HighlightKind::ObjAt).empty());
}

TEST_F(HighlightFilesTest, NoFolderNoWriteAndTheChangesWait) {
    // A file where the folder should be: it cannot be made.
    std::ofstream(folder()) << "in the way";
    saveSlot(HighlightKind::Npc, 0);
    store.setNpcHighlight(1, 0);
    store.save();
    EXPECT_EQ(store.changeCount(HighlightKind::Npc), 1);
    // No result is checked here: with a plain file where the folder should be, loading just has to
    // return without failing.
    store.loadAll();
}

TEST_F(HighlightFilesTest, BlocksLoadUntilAMalformedHeaderOrBrace) {
    // Blanks around a record are trimmed and blank lines are skipped, so this block holds a single
    // key, 12 in slot 3.
    write("npc.hl", "3\n{\n  12 \n\n\t\n}\n");
    // Slots run from 0 to 31, so the header 32 ends the reading. The first block is kept, and key
    // 6 must not turn up in the last slot instead.
    write("loc.hl", EncodeHighlightFile({{1, {"5"}}}) + "32\n{\n    6\n}\n");
    write("obj.hl", "2\n[\n    7\n}\n");
    // 9|x and 0|y parse to kind 0 and are dropped, which leaves one key in each block. The second
    // block ends without a closing brace or even a line end.
    write("groups.hl", "0\n{\n    2|Guard|\n    9|x\n    0|y\n}\n7\n{\n    4|Coins");
    write("player.hl", "-1\n{\n    Ann\n}\n");
    store.loadAll();
    EXPECT_TRUE(store.hasNpcHighlight(12, 3));
    EXPECT_EQ(store.keyCount(HighlightKind::Npc), 1u);
    EXPECT_TRUE(store.hasLocHighlight(5, 1));
    EXPECT_FALSE(store.hasLocHighlight(6, 31));
    EXPECT_EQ(store.keyCount(HighlightKind::Obj), 0u);
    // A file that ends inside a block keeps what it read.
    EXPECT_TRUE(store.hasGroupHighlight(HighlightGroup::parse("2|Guard|"), 0));
    // Both sides parse the same text. With no separator after Coins the name comes out empty, so
    // what is compared is a group of kind 4 without a name.
    EXPECT_TRUE(store.hasGroupHighlight(HighlightGroup::parse("4|Coins"), 7));
    EXPECT_EQ(store.keyCount(HighlightKind::Group), 2u);
    EXPECT_EQ(store.keyCount(HighlightKind::Player), 0u);
}

// A save killed before its rename leaves "<file>.XXXXXX" beside it; loading
// removes those of the store's own file names, once they are a minute old,
// and nothing else of the folder.
TEST_F(HighlightFilesTest, LoadingRemovesWhatKilledSavesLeft) {
    write("npc.hl", EncodeHighlightFile({{3, {"12"}}}));
    // A leftover is one of the store's own file names, a dot and six more characters. In the kept
    // list, notes.txt is not such a name, old has three characters, and 50_51.thl is a real
    // highlight file.
    const std::vector<std::string> left = {"npc.hl.aB3dE9", "50_51.thl.Q1w2E3"};
    const std::vector<std::string> kept = {"notes.txt.aB3dE9", "npc.hl.old", "50_51.thl"};
    for (const std::vector<std::string>* names : {&left, &kept}) {
        for (const std::string& name : *names) {
            write(name, "3\n{\n    99\n}\n");
            // Every file is dated back by an hour, the kept ones too. All are past the age limit
            // of a minute, so only the name can decide what goes.
            std::filesystem::last_write_time(
                file(name), std::filesystem::last_write_time(file(name)) - std::chrono::hours(1));
        }
    }
    EXPECT_TRUE(HighlightStore::isOwnFileName("npc.hl"));
    EXPECT_TRUE(HighlightStore::isOwnFileName("99_255.ohl"));
    EXPECT_FALSE(HighlightStore::isOwnFileName("100_1.thl"));
    EXPECT_FALSE(HighlightStore::isOwnFileName("notes.txt"));
    const auto log = test::CapturedLog::Attach();
    store.loadAll();
    test::CapturedLog::Detach(log);
    for (const std::string& name : left) EXPECT_FALSE(exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(exists(name)) << name;
    EXPECT_EQ(log->Count("removed: a save that never finished left it"), left.size());
    EXPECT_TRUE(store.hasNpcHighlight(12, 3));
    // The leftover of npc.hl held key 99 in slot 3. Its absence shows that the text was not read
    // before the file was removed.
    EXPECT_FALSE(store.hasNpcHighlight(99, 3));
}

TEST_F(HighlightFilesTest, SquareRecordsAreCheckedFieldByField) {
    const std::string name = HighlightFileName(HighlightFileKind::LocAt, 50, 51);
    // Offsets must lie in 0..63 and planes in 0..3, and a blank inside a field makes it no number.
    // So 501, 502 and 503 are refused, while 500 lands at 50 * 64 + 1 = 3201 and 51 * 64 + 2 =
    // 3266.
    write(name, EncodeHighlightFile({{0,
                                      {"0,1,2,500", "0,1,70,501", "0, 1,2,502", "4,1,2,503",
                                       "3,63,63,abc", "0,1,2", "0,1,2,99999999999"}}}));
    write(HighlightFileName(HighlightFileKind::Tile, 50, 51),
          EncodeHighlightFile({{1, {test::HighlightTileRecord(2, 0, 5), "2,0,-5", "2,0,5,9"}}}));
    store.loadAll();
    EXPECT_TRUE(store.hasLocAtHighlight(500, HighlightStore::packCoord(0, 3201, 3266), 0, false));
    // Letters, a missing or an oversized id load as id -1.
    EXPECT_TRUE(store.hasLocAtHighlight(-1, HighlightStore::packCoord(3, 3263, 3327), 0, false));
    EXPECT_TRUE(store.hasLocAtHighlight(-1, HighlightStore::packCoord(0, 3201, 3266), 0, false));
    // Of seven records three are refused. The last two both become id -1 on the same tile and fall
    // together into one key, which leaves three.
    EXPECT_EQ(store.keyCount(HighlightKind::LocAt), 3u);
    // Extra fields of a tile record are not read.
    EXPECT_TRUE(store.hasTileHighlight(HighlightStore::packCoord(2, 3200, 3269), 1, false));
    EXPECT_EQ(store.keyCount(HighlightKind::Tile), 1u);

    struct Case {
        const char* record;
        std::int32_t first;
        std::int32_t second;
    };
    // A bad field gives -1 but is still consumed, so the next call reads the field after it: +1,2
    // gives -1, then 2. Past the end of the text each further call gives -1 as well.
    const Case cases[] = {
        {"12", 12, -1},
        {"", -1, -1},
        {"1,,2", 1, -1},
        {"+1,2", -1, 2},
        {"2147483647", 2147483647, -1},
        {"2147483648,1", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        HighlightRecordReader reader(c.record);
        EXPECT_EQ(reader.nextInt(), c.first);
        EXPECT_EQ(reader.nextInt(), c.second);
    }
    HighlightRecordReader outside("0,1,1");
    // The record itself is valid, but square column 100 is past the last one, 99, so no coordinate
    // can be made.
    EXPECT_EQ(outside.nextCoord(100, 0), -1);
}

TEST_F(HighlightFilesTest, OnlyTheClientsFileNamesAreRead) {
    // The contents are valid for both kinds, so a key count of 0 can only come from the file names
    // being refused.
    const std::string tileBlock = EncodeHighlightFile({{0, {test::HighlightTileRecord(0, 1, 1)}}});
    const std::string idBlock = EncodeHighlightFile({{0, {"12"}}});
    for (const char* name : {"1a_2.thl", "1_2_3.thl", "4000_1.thl", "100_1.thl", "1_256.thl",
                             "_2.thl", "1_.thl", "-1_2.thl", "1_2.THL", "1_2.thl.tmp"})
        write(name, tileBlock);
    for (const char* name : {"NPC.hl", "npc.txt", "npc", "npcs.hl", "npc.hl.ABCDEF"})
        write(name, idBlock);
    store.loadAll();
    EXPECT_EQ(store.keyCount(HighlightKind::Tile), 0u);
    EXPECT_EQ(store.keyCount(HighlightKind::Npc), 0u);

    std::int32_t x = 0;
    std::int32_t y = 0;
    EXPECT_TRUE(HighlightStore::parseSquareName("99_255", x, y));
    EXPECT_EQ(x, 99);
    EXPECT_EQ(y, 255);
    EXPECT_FALSE(HighlightStore::parseSquareName("99_256", x, y));
    // The largest valid name, as a counterpart to the refused ones. Offset 1, 1 of square 99_255
    // is 99 * 64 + 1 = 6337 and 255 * 64 + 1 = 16321.
    write("99_255.thl", tileBlock);
    store.loadAll();
    EXPECT_TRUE(store.hasTileHighlight(HighlightStore::packCoord(0, 6337, 16321), 0, false));
}

TEST_F(HighlightFilesTest, LoadingRecordsSquaresOnlyForSlotsAlreadySaved) {
    saveSlot(HighlightKind::Tile, 0);
    saveSlot(HighlightKind::Npc, 0);
    write("50_50.thl", EncodeHighlightFile({{0, {"0,1,1"}}, {1, {"0,2,2"}}}));
    write("npc.hl", EncodeHighlightFile({{0, {"4"}}}));
    // The slots were styled as saved before loading. The tile in slot 0 then marks its square as
    // changed, the one in the unsaved slot 1 adds nothing to the count, and a kind kept in one
    // file, such as Npc, stays at 0.
    store.loadAll();
    const std::vector<HighlightStore::Square> recorded{{50, 50}};
    EXPECT_EQ(store.changedSquares(HighlightKind::Tile), recorded);
    EXPECT_EQ(store.changeCount(HighlightKind::Tile), 1);
    EXPECT_EQ(store.changeCount(HighlightKind::Npc), 0);
}

// Files past their limits, built by the encoder: each keeps its first
// records (a cut line is no record), and once the account's records are
// read the folder's later files are left out, each with its log line.
TEST_F(HighlightFilesTest, FilesAndTheAccountPastTheirLimitsKeepWhatFits) {
    using Limits = HighlightFileLimits;
    const std::size_t fileRecords = Limits::MaxFileRecords;
    write("npc.hl", test::EncodeHighlightBlock(0, fileRecords + 10, [](std::size_t i) {
              return test::HighlightIdRecord(static_cast<std::int32_t>(i));
          }));
    // Names of 200 bytes: the file passes its byte limit mid-record.
    const auto name = [](std::size_t i) {
        // The digits come first and the padding is a letter, so the names stay distinct at equal
        // length.
        std::string text = std::to_string(i);
        text.resize(200, 'n');
        return text;
    };
    const std::string players = test::EncodeHighlightBlock(1, 6000, name);
    ASSERT_GT(players.size(), Limits::MaxFileBytes);
    write("player.hl", players);
    // The block header takes 4 bytes and each record 4 blanks, 200 letters and a line end, 205 in
    // all. (1048576 - 4) / 205 = 5114 records fit; the 202 bytes left over are a cut record and
    // must not load as a shorter name.
    const std::size_t playersKept = (Limits::MaxFileBytes - 4) / 205;
    // Tiles in slots 0..3 of every tile of a square: the account's records
    // run out in the first square file; the second is not read.
    const auto tiles = [](std::size_t i) {
        // Counts through y, then x, then plane: i = 4161 gives plane 1, x 1, y 1. 16384 steps
        // cover the 64 by 64 tiles of all four planes exactly once.
        return test::HighlightTileRecord(static_cast<std::int32_t>(i / 4096 % 4),
                                         static_cast<std::int32_t>(i / 64 % 64),
                                         static_cast<std::int32_t>(i % 64));
    };
    // Four blocks of 16384 make 65536 records, exactly the limit of one file, and stay below its
    // byte limit. What cuts this file is therefore the account's total alone.
    std::string square;
    for (std::int32_t slot = 0; slot < 4; ++slot)
        square += test::EncodeHighlightBlock(slot, 16384, tiles);
    write(HighlightFileName(HighlightFileKind::Tile, 50, 50), square);
    write(HighlightFileName(HighlightFileKind::Tile, 50, 51), square);
    // 131072 - 65536 - 5114 = 60422 records remain once npc.hl and player.hl are read. The sum
    // relies on those two being read before the square files.
    const std::size_t tilesKept = Limits::MaxAccountRecords - fileRecords - playersKept;

    const auto log = test::CapturedLog::Attach();
    store.loadAll();
    test::CapturedLog::Detach(log);

    EXPECT_EQ(store.keyCount(HighlightKind::Npc), fileRecords);
    EXPECT_TRUE(store.hasNpcHighlight(static_cast<std::int32_t>(fileRecords) - 1, 0));
    EXPECT_FALSE(store.hasNpcHighlight(static_cast<std::int32_t>(fileRecords), 0));
    EXPECT_EQ(store.keyCount(HighlightKind::Player), playersKept);
    EXPECT_TRUE(store.hasPlayerHighlight(name(playersKept - 1), 1));
    // Every tile of the square in slot 0; slot 3 only as far as it fitted.
    EXPECT_EQ(store.keyCount(HighlightKind::Tile), 16384u);
    // Slots 0 to 2 use up 3 * 16384 = 49152 of the 60422 records, so the last index kept in slot 3
    // is 60422 - 1 - 49152 = 11269.
    const std::size_t lastKept = tilesKept - 1 - 3 * 16384;
    // Has to mirror the tiles lambda above, with the square's corner 3200 added to both offsets.
    // Index 11269 becomes plane 2, x 3248, y 3205.
    const auto tileCoord = [](std::size_t i) {
        return HighlightStore::packCoord(static_cast<std::int32_t>(i / 4096 % 4),
                                         3200 + static_cast<std::int32_t>(i / 64 % 64),
                                         3200 + static_cast<std::int32_t>(i % 64));
    };
    EXPECT_TRUE(store.hasTileHighlight(tileCoord(lastKept), 3, false));
    EXPECT_FALSE(store.hasTileHighlight(tileCoord(lastKept + 1), 3, false));
    // y 3264 = 51 * 64 is the first row of the second square file, which must not have been read
    // at all.
    EXPECT_FALSE(store.hasTileHighlight(HighlightStore::packCoord(0, 3200, 3264), 0, false));

    const auto logged = [&](const std::string& line) {
        EXPECT_EQ(log->Count(line), 1u) << line << "\n" << testing::PrintToString(log->lines);
    };
    logged(file("npc.hl") + ": only its first 65536 records are read (10 more left out)");
    logged(file("player.hl") + " is larger than 1048576 bytes: only its first 1048576 bytes are read");
    logged(file("50_50.thl") + ": only its first " + std::to_string(tilesKept) +
           " records are read (" + std::to_string(4 * 16384 - tilesKept) + " more left out)");
    logged(folder() + ": an account's highlights are read up to 131072 records of 16777216 "
                      "bytes: 1 more files are left out");
    // With the four expected lines each found once, a total of four rules out any further message.
    EXPECT_EQ(log->lines.size(), 4u) << testing::PrintToString(log->lines);
}

// A FIFO, a folder or a link to nothing in place of a highlight file is
// neither waited on nor read; the folder's other files still are.
TEST_F(HighlightFilesTest, OnlyRegularFilesAreRead) {
    // The one regular file of the folder. Its key must load although loading meets the three other
    // entries as well.
    write("loc.hl", EncodeHighlightFile({{2, {"5"}}}));
    test::Fifo fifo(file("npc.hl"));
    ASSERT_TRUE(fifo.Made());
    std::filesystem::create_directory(file("50_50.thl"));
    std::filesystem::create_symlink(user / "nowhere", file("player.hl"));
    const auto log = test::CapturedLog::Attach();
    // Opening a FIFO for reading normally blocks until a writer appears, so the load runs under a
    // guard that notices waiting.
    EXPECT_TRUE(fifo.EndsWithoutWaiting([this] { store.loadAll(); }));
    test::CapturedLog::Detach(log);
    EXPECT_TRUE(store.hasLocHighlight(5, 2));
    EXPECT_EQ(store.keyCount(HighlightKind::Npc), 0u);
    EXPECT_EQ(log->Count(file("npc.hl") + " is not a regular file"), 1u);
    EXPECT_EQ(log->Count(file("50_50.thl") + " is not a regular file"), 1u);
    EXPECT_EQ(log->Count(file("player.hl") + " is a link to nothing"), 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
