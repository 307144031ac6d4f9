/*
 * Drives the SQLite store of cache groups, from a single database file up to the job queue, and
 * checks the outcome from outside. A typical case queues writes or reads, lets Drain work through
 * them, collects answers with takeResults, then asks groupState or a SideConnection what was kept.
 * Form 1 is a deflated payload behind a short header, form 2 the container as delivered; the CRC
 * column holds the CRC plus the form's number. Later cases put damaged or blocking files in a
 * database's place: a writable one is made anew, a core one stays as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "cachebuilder/GroupBuilder.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/StoredGroupForm.h"
#include "tarnwick/morvith3/cache/tests/SqlStoreFixture.h"
#include "testsupport/Fifo.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileBytes.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/NonFile.h"

namespace mrth::tarnwick {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

TEST_F(SqlStoreTest, NewFileGetsTheMagicAndAnExistingFileKeepsItsOwnIds) {
    const std::string path = m_dir / "dorn-4.qcache";
    {
        SqlArchiveDb db;
        db.configure(nullptr, 4, SqlArchiveDb::Writable);
        db.setPath(FilePath(path));
        ASSERT_TRUE(db.open());
        EXPECT_GT(db.pageSize(), 0);
    }
    {
        SideConnection side(path);
        EXPECT_EQ(side.Integer("PRAGMA application_id"), 0x6B736556);
        EXPECT_EQ(side.Integer("PRAGMA user_version"), 2);
        // Ids that no new file gets: if the second open stamped the file again, 7 and 9 would be
        // gone below.
        EXPECT_EQ(side.Exec("PRAGMA application_id=7; PRAGMA user_version=9;"), SQLITE_OK);
    }
    SqlArchiveDb db;
    db.configure(nullptr, 4, SqlArchiveDb::Writable);
    db.setPath(FilePath(path));
    ASSERT_TRUE(db.open());
    // At this level the CRC goes into the row as given, 6 here; the shift by the form's number is
    // added by the store above, not by the database class.
    EXPECT_EQ(db.insertGroup(3, Bytes{1, 2}, 5, 6), SQLITE_DONE);
    db.close();
    SideConnection side(path);
    EXPECT_EQ(side.Integer("PRAGMA application_id"), 7);
    EXPECT_EQ(side.Integer("PRAGMA user_version"), 9);
    EXPECT_EQ(side.Integer("SELECT CRC FROM cache WHERE KEY = 3"), 6);
}

TEST_F(SqlStoreTest, FormsRoundTripThroughTheStore) {
    const TestGroup single = MakeGroup(10, 3);
    // A three-file group in two chunks, delivered as a container.
    TestGroup multi;
    multi.id = 11;
    multi.version = 4;
    // Each outer list is a chunk and each inner one a file's piece: file 0 is "ab" plus "d", file
    // 1 only "c", file 2 only "ef". The empty pieces cover files that have no bytes in one of the
    // chunks.
    multi.payload = test::LayoutGroup({{{'a', 'b'}, {'c'}, {}}, {{'d'}, {}, {'e', 'f'}}});
    multi.container = test::BuildContainer(test::Compression::None, multi.payload);
    // The CRC covers the container, not the payload inside it, so it has to be taken after the
    // container is built.
    multi.crc = Crc32(multi.container.data(), multi.container.size());
    Store({single, multi}, 1);
    Store({single}, 2);

    auto store = MakeStore();
    // The pair gives group 11 its three files; the same count goes to groupToChunkLayout below,
    // which makes the expected bytes.
    const auto index = MakeIndex({single, multi}, 1, {{11, 3}});
    Read(*store, *index, 1, 10);
    Read(*store, *index, 1, 11);
    Read(*store, *index, 2, 10);
    Drain(*store);
    RecordingListener listener;
    store->takeResults(listener);
    ASSERT_EQ(listener.found.size(), 3u);
    EXPECT_TRUE(listener.missing.empty());
    std::shared_ptr<Buffer> layout;
    ASSERT_TRUE(groupToChunkLayout(multi.payload, 3, layout));
    for (const SqlReadResult& result : listener.found) {
        SCOPED_TRACE(testing::Message() << result.job.archive << "/" << result.job.group);
        // A group of several files comes back rearranged into the chunk layout, while a
        // single-file group comes back as its plain payload. Group 10 must read the same from both
        // archives, although they store it in different forms.
        EXPECT_EQ(BytesOf(result.job.data),
                  result.job.group == 11 ? BytesOf(layout) : single.payload);
        EXPECT_EQ(store->groupState(result.job.archive, result.job.group), DornSqlCache::Stored);
    }
    store.reset();

    SideConnection side(DbPath(2));
    // Archive 2 holds form 1, so its row starts with the four magic bytes of the deflated form
    // rather than with a container.
    EXPECT_EQ(side.Integer("SELECT substr(DATA,1,4) = X'5A4C4201' FROM cache WHERE KEY = 10"), 1);
    // The shift tells the forms apart: form 1 stores the CRC plus 1, and form 2, checked on
    // archive 1 below, the CRC plus 2. The cast matches the signed 32-bit value in the column.
    EXPECT_EQ(side.Integer("SELECT CRC FROM cache WHERE KEY = 10"),
              static_cast<std::int32_t>(single.crc + 1));
    SideConnection side1(DbPath(1));
    EXPECT_EQ(side1.Integer("SELECT CRC FROM cache WHERE KEY = 11"),
              static_cast<std::int32_t>(multi.crc + 2));
}

TEST_F(SqlStoreTest, IndexCrcOfAllOnesIsStoredAsZeroInForm1) {
    auto store = MakeStore();
    // All 32 bits set is -1 as a signed number, and form 1 adds 1, so the column wraps round to 0.
    // A stored 0 is thus a real CRC and no sign of an empty row.
    store->queueWrite(2, 7, test::MakeBuffer({1, 2, 3}), -1, 5, 1);
    // Group -1 stands for the archive's index: it lands in cache_index under key 1, not in cache.
    // Its CRC is shifted in the same way, 41 to 42, while version 9 is stored as it is.
    store->queueWrite(2, -1, test::MakeBuffer({7, 7}), 41, 9, 1);
    Drain(*store);
    store.reset();
    SideConnection side(DbPath(2));
    EXPECT_EQ(side.Integer("SELECT CRC FROM cache WHERE KEY = 7"), 0);
    EXPECT_EQ(side.Integer("SELECT CRC FROM cache_index WHERE KEY = 1"), 42);
    EXPECT_EQ(side.Integer("SELECT VERSION FROM cache_index WHERE KEY = 1"), 9);
}

// Every case spoils one thing in row 20 and expects the same end: nothing found, one missing
// answer, state Missing, and the row gone so that a fresh copy can take its place.
TEST_F(SqlStoreTest, RowsThatDoNotMatchOrDecodeAreDeletedAndMissing) {
    const TestGroup group = MakeGroup(20, 1);
    Store({group}, 1);
    auto side = std::make_unique<SideConnection>(DbPath(1));
    const std::int32_t crc = static_cast<std::int32_t>(group.crc);
    Bytes flipped = group.container;
    // One flipped bit in the middle leaves the row's key, version and CRC column in order, so only
    // a check over the container's own bytes can tell.
    flipped[flipped.size() / 2] ^= 0x40;
    struct Case {
        const char* name;
        std::string sql;  // makes row 20 what the case needs
        std::uint8_t form;
    };
    // The first two cases share one statement and differ in the form asked for. Taking 1 from CRC
    // + 2 leaves CRC + 1: right for form 1, whose decoder then meets a container, and wrong for
    // form 2, although the container is whole. In the fifth case the header states 0x0A, so 10
    // bytes, but the stream behind it inflates to none.
    const Case cases[] = {
        {"form-2 row read as form 1", "UPDATE cache SET CRC = CRC - 1 WHERE KEY = 20", 1},
        {"row with the CRC plus 1 in a form-2 archive",
         "UPDATE cache SET CRC = CRC - 1 WHERE KEY = 20", 2},
        {"other version", "UPDATE cache SET VERSION = 2 WHERE KEY = 20", 2},
        {"form-1 row shorter than its header",
         "UPDATE cache SET DATA = X'5A4C420100' WHERE KEY = 20", 2},
        {"form-1 row whose stream is not the stated length",
         "UPDATE cache SET DATA = X'5A4C42010000000A789C030000000001' WHERE KEY = 20", 2},
        {"container whose bytes changed without SQLite noticing", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before deleted row 20, so it is stored again; without this the UPDATE would
        // change no row and the read would be missing for the wrong reason.
        Store({group}, 1);
        if (c.sql.empty()) {
            sqlite3_stmt* statement = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(side->Handle(), "UPDATE cache SET DATA = ? WHERE KEY = 20",
                                         -1, &statement, nullptr),
                      SQLITE_OK);
            // SQLITE_STATIC makes SQLite use the bytes where they are, so flipped has to live
            // until the statement is finalized; it outlives the whole loop.
            sqlite3_bind_blob(statement, 1, flipped.data(), static_cast<int>(flipped.size()),
                              SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
            sqlite3_finalize(statement);
        } else {
            ASSERT_EQ(side->Exec(c.sql), SQLITE_OK);
        }
        auto store = MakeStore();
        const auto index = MakeIndex({group});
        store->queueRead(1, 20, *index, c.form, 1, true, false);
        Drain(*store);
        RecordingListener listener;
        store->takeResults(listener);
        EXPECT_TRUE(listener.found.empty());
        ASSERT_EQ(listener.missing.size(), 1u);
        EXPECT_EQ(store->groupState(1, 20), DornSqlCache::Missing);
        EXPECT_EQ(side->Integer("SELECT count(*) FROM cache WHERE KEY = 20"), 0);
    }
    static_cast<void>(crc);
}

// Calls the decoder directly, with no database, to pin down which bytes it takes. A form-1 row is
// accepted under either request, a container only under a form-2 one.
TEST(StoredGroupForm, DecodeRefusesDamagedRows) {
    const Bytes payload = GroupPayload(1, 1, 1000);
    Bytes deflated;
    ASSERT_TRUE(encodeDeflatedForm(payload, deflated));
    const Bytes container = test::BuildContainer(test::Compression::Gzip, payload);
    const auto crc = Crc32(container.data(), container.size());
    Bytes longer = deflated;
    // The header is 4 magic bytes and a 4-byte length with the high byte first, so byte 7 is its
    // lowest. For 1000, 0x03E8, it goes from E8 to E9 here and to E7 below, with no carry to care
    // for.
    longer[7] += 1;
    Bytes shorter = deflated;
    shorter[7] -= 1;
    Bytes trailing = deflated;
    trailing.push_back(0);
    Bytes adler = deflated;
    // A zlib stream ends with its Adler-32, so this spoils the checksum alone; the data still
    // inflates to the stated length.
    adler.back() ^= 1;
    Bytes withVersionTrailer = container;
    // The CRC above was taken before these two bytes were added. The form-2 case must still
    // decode, so the check has to end where the container ends, unlike form 1, where one byte
    // behind the stream is refused.
    withVersionTrailer.push_back(0);
    withVersionTrailer.push_back(5);
    struct Case {
        const char* name;
        Bytes stored;
        std::uint8_t form;
        bool ok;
    };
    const Case cases[] = {
        {"form 1", deflated, 1, true},
        {"form 1 read by a form-2 request", deflated, 2, true},
        {"form 2", container, 2, true},
        {"form 2 with the 2-byte version behind the container", withVersionTrailer, 2, true},
        {"form 2 read by a form-1 request", container, 1, false},
        {"stated length one more", longer, 1, false},
        {"stated length one less", shorter, 1, false},
        {"bytes after the stream", trailing, 1, false},
        {"Adler-32 mismatch", adler, 1, false},
        {"header only", Bytes(deflated.begin(), deflated.begin() + 8), 1, false},
        {"magic only", Bytes(deflated.begin(), deflated.begin() + 4), 1, false},
        {"empty", Bytes{}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Buffer> out;
        EXPECT_EQ(decodeStoredGroup(c.stored, c.form, crc, 1, {}, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(BytesOf(out), payload);
        } else {
            // A refused row must leave the output pointer empty, so that a caller can't take
            // half-decoded bytes for a group.
            EXPECT_FALSE(out);
        }
    }
}

TEST_F(SqlStoreTest, DamagedFilesAreRecreatedAndTheirStoredStatesForgotten) {
    const std::vector<TestGroup> groups = {MakeGroup(1, 1, 3000), MakeGroup(2, 1, 3000),
                                           MakeGroup(3, 1, 3000)};
    const auto index = MakeIndex(groups);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"random bytes",
         [](const std::string& path) { WriteFileBytes(path, GroupPayload(9, 9, 20000)); }},
        {"cut to its first page",
         [](const std::string& path) {
             // SQLite's first page holds the file header and the schema, so the cut file still
             // looks like a database, but the pages its tables live on are gone.
             Bytes bytes = ReadFileBytes(path);
             bytes.resize(4096);
             WriteFileBytes(path, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = MakeStore();
        for (const TestGroup& group : groups) {
            store->queueWrite(1, group.id, test::MakeBuffer(group.container),
                              static_cast<std::int32_t>(group.crc), group.version, 2);
        }
        Drain(*store);
        ASSERT_EQ(store->groupState(1, 2), DornSqlCache::Stored);
        // The files are closed so that the damage is met on the next open. The store object itself
        // lives on and still remembers its groups as Stored, which is what the checks below are
        // about.
        store->closeAll();
        c.damage(DbPath(1));

        Read(*store, *index, 1, 1);
        Drain(*store);
        RecordingListener listener;
        store->takeResults(listener);
        EXPECT_TRUE(listener.found.empty());
        EXPECT_EQ(listener.missing.size(), 1u);
        // Group 2 was not asked for again. Its old Stored state would now be false, so it falls
        // back to Unknown, while group 1, which was read, is known to be Missing.
        EXPECT_EQ(store->groupState(1, 2), DornSqlCache::Unknown);
        EXPECT_EQ(store->groupState(1, 1), DornSqlCache::Missing);
        store.reset();
        SideConnection side(DbPath(1));
        EXPECT_EQ(side.Integer("SELECT count(*) FROM cache"), 0);
        EXPECT_EQ(side.Integer("PRAGMA application_id"), 0x6B736556);
    }
}

// A FIFO where a database belongs held SQLite's first read for ever: it is
// set aside, and the store goes on in a new database.
TEST_F(SqlStoreTest, AFifoInPlaceOfADatabaseIsSetAside) {
    const TestGroup group = MakeGroup(1, 1, 3000);
    // No store has run yet to make the folder, and the FIFO needs it to exist.
    ASSERT_EQ(::mkdir(StoreFolder().c_str(), 0700), 0);
    test::Fifo fifo(DbPath(1));
    ASSERT_TRUE(fifo.Made());
    auto store = MakeStore();
    // The write and the drain both run inside the guard, since opening a FIFO can block for as
    // long as nobody is at its other end.
    EXPECT_TRUE(fifo.EndsWithoutWaiting([&] {
        store->queueWrite(1, group.id, test::MakeBuffer(group.container),
                          static_cast<std::int32_t>(group.crc), group.version, 2);
        Drain(*store);
    }));
    EXPECT_EQ(store->groupState(1, group.id), DornSqlCache::Stored);
    struct stat st {};
    // lstat looks at the entry itself without opening it. Finding the FIFO under the new name
    // shows that it was moved, not deleted.
    ASSERT_EQ(::lstat((DbPath(1) + ".damaged-1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// What stands beside a database where SQLite keeps its side files held its
// first read for ever (a FIFO). In a writable one's place it is set aside,
// and the database, which lost what it held, is made anew; beside the core
// database, which is never written, it is left and the database not read.
TEST_F(SqlStoreTest, ASideFileThatIsNoRegularFileGetsTheDatabasesRule) {
    const TestGroup kept = MakeGroup(1, 1);
    const TestGroup fresh = MakeGroup(2, 1);
    const auto index = MakeIndex({kept});
    int n = 0;
    for (const char* suffix : SqliteSideFileSuffixes) {
        for (const test::NonFile kind : test::NonFiles) {
            for (const bool core : {false, true}) {
                SCOPED_TRACE(std::string(test::NonFileName(kind)) + " at " + suffix +
                             (core ? ", core" : ""));
                // A folder for each combination keeps them apart; in a shared one the number in
                // ".damaged-1" would depend on the cases before.
                const std::string folder = m_dir / std::to_string(++n);
                {
                    auto store = MakeStore(true, folder);
                    QueueWrites(*store, {kept});
                    Drain(*store);
                }
                const std::string coreDb = folder + "/core-dorn-1.qcache";
                if (core) {
                    // The name alone makes a database a core one, so a file written by the store
                    // in the usual way can be turned into one by renaming it, once that store is
                    // gone.
                    ASSERT_EQ(std::rename(DbPath(1, folder).c_str(), coreDb.c_str()), 0);
                }
                const std::string database = core ? coreDb : DbPath(1, folder);
                const Bytes before = ReadFileBytes(database);
                const std::string side = database + suffix;
                test::PlacedNonFile placed(kind, side);
                ASSERT_TRUE(placed.Made());

                auto store = MakeStore(true, folder);
                RecordingListener listener;
                EXPECT_TRUE(placed.EndsWithoutWaiting([&] {
                    // A core database is met by reading it. The writable one gets a write of
                    // another group, so that the rows found later tell an old file from a new one.
                    if (core) {
                        Read(*store, *index, 1, kept.id);
                    } else {
                        QueueWrites(*store, {fresh});
                    }
                    Drain(*store);
                }));
                store->takeResults(listener);
                if (core) {
                    EXPECT_TRUE(listener.found.empty());
                    EXPECT_EQ(ReadFileBytes(database), before);
                    // symlink_status does not follow links, so a link whose target is absent still
                    // counts as being there.
                    EXPECT_TRUE(fs::exists(fs::symlink_status(side)));
                } else {
                    EXPECT_EQ(store->groupState(1, fresh.id), DornSqlCache::Stored);
                    EXPECT_TRUE(fs::exists(fs::symlink_status(side + ".damaged-1")));
                }
                store.reset();
                EXPECT_FALSE(fs::exists(fs::symlink_status(side + ".target")));
                if (!core) {
                    SideConnection made(database);
                    // One row, and it is the fresh group: the kept one went with the old database,
                    // so moving the side file away was not all that happened.
                    EXPECT_EQ(made.Integer("SELECT count(*) FROM cache"), 1);
                    EXPECT_EQ(made.Integer("SELECT KEY FROM cache"), fresh.id);
                }
            }
        }
    }
}

// A view in place of a table over a query that never ends, a trigger on one
// that runs such a query in every write, a table of another shape or of no
// use, thousands of tables, random bytes: a writable database holding any
// of them is named in the log and made anew, and the store goes on in it; a
// core one is named and not used, and stays as it was.
TEST_F(SqlStoreTest, AHostileDatabaseIsMadeAnewAndAHostileCoreOneIsNotUsed) {
    const TestGroup group = MakeGroup(2, 1);
    const auto index = MakeIndex({group});
    int n = 0;
    for (const test::HostileCase& hostile : test::HostileCases(test::SqlCacheTables)) {
        for (const bool core : {false, true}) {
            SCOPED_TRACE(hostile.Name() + (core ? ", core" : ""));
            const std::string folder = m_dir / std::to_string(++n);
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            const std::string database =
                core ? folder + "/core-dorn-1.qcache" : DbPath(1, folder);
            std::string error;
            ASSERT_TRUE(test::MakeHostileDatabase(database, test::SqlCacheTables, hostile, error))
                << error;
            const Bytes before = ReadFileBytes(database);

            // The log is caught from before the store exists until after it is gone, so lines
            // written while opening or closing count too.
            const auto log = test::CapturedLog::Attach();
            auto store = MakeStore(true, folder);
            if (core) {
                // The core database counts as present even though its content is hostile; that is
                // found out when the read reaches it.
                EXPECT_TRUE(store->hasCoreDatabase(1));
                store->queueRead(1, group.id, *index, 2, 1, true, true);
            } else {
                QueueWrites(*store, {group});
            }
            Drain(*store);
            RecordingListener listener;
            store->takeResults(listener);
            store.reset();
            test::CapturedLog::Detach(log);
            // Exactly one line may name the file: a store that tried the same bad database over
            // and over would log it more than once.
            EXPECT_EQ(log->Count(database + " is damaged ("), 1u)
                << testing::PrintToString(log->lines);
            EXPECT_EQ(log->Count(core ? "): not used" : "): made anew"), 1u)
                << testing::PrintToString(log->lines);
            if (core) {
                EXPECT_TRUE(listener.found.empty());
                EXPECT_EQ(ReadFileBytes(database), before);
            } else {
                SideConnection made(database);
                EXPECT_EQ(made.Integer("SELECT count(*) FROM cache"), 1);
                EXPECT_EQ(made.Integer("SELECT KEY FROM cache"), group.id);
                // The two entries are the tables cache and cache_index; a view, trigger or extra
                // table carried over from the hostile file would raise the count.
                EXPECT_EQ(made.Integer("SELECT count(*) FROM sqlite_master"), 2);
            }
        }
    }
}

// A clock that every reading moves past a statement's deadline: any
// statement that reaches the progress handler stops.
class RacingClock final : public Clock {
public:
    std::uint64_t NowNanoseconds() const override {
        // fetch_add returns the old value, so the first reading is one second and each later one
        // lies a statement's limit plus 1 ms further on. Two readings are thus always too far
        // apart for a statement that checks its time.
        return m_now.fetch_add((SqlArchiveDb::StatementMilliseconds + 1) * 1'000'000);
    }
    // Returns at once: time here moves by being read, so a real wait would only slow the test.
    void SleepUntil(std::uint64_t) override {}

private:
    // Mutable because reading the clock is const yet moves it on, and atomic so that threads may
    // read it side by side.
    mutable std::atomic<std::uint64_t> m_now{1'000'000'000};
};

// A big group is written and read back whole however slowly the disk goes:
// its bytes pass within one of SQLite's steps, and no bound of time is
// looked at inside one.
TEST_F(SqlStoreTest, ABigGroupIsWrittenAndReadWholeWhateverTheClockSays) {
    const TestGroup big = MakeGroup(3, 1, 8 * 1024 * 1024);
    RacingClock racing;
    // Declared before the store, so it is destroyed after it and the store's closing still runs
    // under the racing clock.
    const ScopedProcessClock scoped(racing);
    auto store = MakeStore();
    QueueWrites(*store, {big});
    Drain(*store);
    ASSERT_EQ(store->groupState(1, big.id), DornSqlCache::Stored);
    const auto index = MakeIndex({big});
    Read(*store, *index, 1, big.id);
    Drain(*store);
    RecordingListener listener;
    store->takeResults(listener);
    ASSERT_EQ(listener.found.size(), 1u);
    EXPECT_EQ(BytesOf(listener.found[0].job.data), big.payload);
}

TEST_F(SqlStoreTest, CoreDatabaseIsReadButNeverWritten) {
    const TestGroup group = MakeGroup(5, 2);
    Store({group}, 1);
    const std::string corePath = StoreFolder() + "/core-dorn-1.qcache";
    ASSERT_EQ(std::rename(DbPath(1).c_str(), corePath.c_str()), 0);
    const Bytes coreBefore = ReadFileBytes(corePath);

    auto store = MakeStore();
    EXPECT_TRUE(store->hasCoreDatabase(1));
    // With a core file present the archive still has a writable database of its own beside it, and
    // that is where writes go.
    EXPECT_EQ(store->database(1).kind(), SqlArchiveDb::WritableBesideCore);
    const auto index = MakeIndex({group});
    // The last argument sends the read to the core database, where version 2 fits this index.
    store->queueRead(1, 5, *index, 2, 1, true, true);
    const TestGroup newer = MakeGroup(5, 3);
    store->queueWrite(1, 5, test::MakeBuffer(newer.container), static_cast<std::int32_t>(newer.crc),
                      3, 2);
    // A stale row read from the core database is not deleted there.
    const auto newerIndex = MakeIndex({newer});
    // This index wants version 3 and the core file still holds version 2, so the answer is
    // missing; the copy written beside it is not looked at for a core read.
    store->queueRead(1, 5, *newerIndex, 2, 1, true, true);
    Drain(*store);
    RecordingListener listener;
    store->takeResults(listener);
    ASSERT_EQ(listener.found.size(), 1u);
    EXPECT_EQ(BytesOf(listener.found[0].job.data), group.payload);
    EXPECT_EQ(listener.missing.size(), 1u);
    store.reset();
    // Compared byte for byte after the store has closed, so a deleted row or any other write to
    // the core file would show.
    EXPECT_EQ(ReadFileBytes(corePath), coreBefore);
    SideConnection side(DbPath(1));
    EXPECT_EQ(side.Integer("SELECT VERSION FROM cache WHERE KEY = 5"), 3);
}

TEST_F(SqlStoreTest, DatabaseThatCannotOpenBacksOffAndAnswersMissing) {
    // A file where the store's folder should be: nothing can be created there.
    WriteFileBytes(StoreFolder(), Bytes{1});
    auto store = MakeStore();
    const auto index = MakeIndex({MakeGroup(1, 1)});
    Read(*store, *index, 1, 1);
    Drain(*store);
    RecordingListener listener;
    store->takeResults(listener);
    // A read is answered even when its database can't be opened, so the one who asked is not left
    // waiting.
    EXPECT_EQ(listener.missing.size(), 1u);
    EXPECT_EQ(store->openDatabases(), 0u);

    // The obstacle goes away first, so from here on only the waiting time keeps the database
    // closed.
    std::remove(StoreFolder().c_str());
    m_clock.AdvanceMilliseconds(500);  // still backing off
    Read(*store, *index, 1, 1);
    Drain(*store);
    EXPECT_EQ(store->openDatabases(), 0u);
    // Now 500 + 600 = 1100 ms have passed since the failed open, and the next read may try again.
    m_clock.AdvanceMilliseconds(600);
    Read(*store, *index, 1, 1);
    Drain(*store);
    EXPECT_EQ(store->openDatabases(), 1u);
    listener.clear();
    store->takeResults(listener);
    // Both later reads are missing for different reasons: one came during the wait, the other
    // found a new database without rows.
    EXPECT_EQ(listener.missing.size(), 2u);
}

}  // namespace
}  // namespace mrth::tarnwick
