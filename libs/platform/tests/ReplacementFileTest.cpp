/*
 * Tests ReplacementFile on real files in a temporary folder. New text is written through Content
 * into a temporary file beside the target, and only Commit moves it to the target's name; dropping
 * the object or stopping before the rename must leave the old text whole and no extra file behind.
 * The last two tests deal with leftovers of killed saves: how their names are recognised, and
 * which of them RemoveStale deletes by name, file type and age.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ReplacementFile.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileBytes.h"

namespace mrth {
namespace {

using test::ReadFileText;
using test::WriteFileText;

// Counts files, folders and links directly inside the folder, hidden ones included, so a forgotten
// temporary file shows up whatever its name.
std::size_t EntriesIn(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// An assertion that fails here leaves only this helper; the calling test is marked as failed but
// carries on.
void WriteContent(ReplacementFile& replacement, const std::string& text) {
    ASSERT_EQ(replacement.Content().Write(text.data(), text.size()),
              static_cast<std::int64_t>(text.size()));
}

TEST(ReplacementFile, CommitSwapsTheWholeFileIn) {
    test::TempDir temp;
    const std::string target = temp / "prefs.dat";
    // Longer than the new text on purpose: writing "new" over it in place would leave the tail of
    // the old text behind.
    WriteFileText(target, "old content that is longer");
    FileError error;
    auto replacement = ReplacementFile::Create(FilePath(target), error);
    ASSERT_NE(replacement, nullptr);
    WriteContent(*replacement, "new");
    EXPECT_EQ(ReadFileText(target), "old content that is longer");  // untouched until the commit
    ASSERT_TRUE(replacement->Commit(error));
    EXPECT_EQ(ReadFileText(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions, which must be read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Destroyed before counting, so that whatever the object cleans up at its end is already done.
    replacement.reset();
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);  // no temporary file left
}

TEST(ReplacementFile, StoppedBeforeTheRenameLeavesTheOldFileWhole) {
    test::TempDir temp;
    const std::string target = temp / "prefs.dat";
    WriteFileText(target, "old");
    FileError error;
    {
        SCOPED_TRACE("dropped without a commit");
        auto replacement = ReplacementFile::Create(FilePath(target), error);
        ASSERT_NE(replacement, nullptr);
        // The block ends without a commit, so the destructor has to remove the temporary file.
        WriteContent(*replacement, "half");
    }
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
    {
        SCOPED_TRACE("stopped between the sync and the rename");
        // A hook that returns false makes Commit give up after the new text is complete but before
        // the target is touched.
        ReplacementFile::SetBeforeRenameHook([] { return false; });
        auto replacement = ReplacementFile::Create(FilePath(target), error);
        ASSERT_NE(replacement, nullptr);
        WriteContent(*replacement, "new");
        EXPECT_FALSE(replacement->Commit(error));
        // The hook is static and applies to every replacement, so it must be taken out again or
        // later commits would fail too.
        ReplacementFile::SetBeforeRenameHook(nullptr);
    }
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
}

TEST(ReplacementFile, MissingFolderAndNewFile) {
    test::TempDir temp;
    FileError error;
    // Missing folders are not created; the call gives null and leaves the reason in the error.
    EXPECT_EQ(ReplacementFile::Create(FilePath(temp / "no/such/prefs.dat"), error), nullptr);
    EXPECT_EQ(error.crtError, ENOENT);

    // The target need not exist beforehand.
    auto replacement = ReplacementFile::Create(FilePath(temp / "fresh.dat"), error);
    ASSERT_NE(replacement, nullptr);
    WriteContent(*replacement, "first");
    ASSERT_TRUE(replacement->Commit(error));
    EXPECT_EQ(ReadFileText(temp / "fresh.dat"), "first");
    EXPECT_FALSE(replacement->Commit(error));  // one commit per replacement
}

TEST(ReplacementFile, TellsItsOwnNamesApart) {
    struct Case {
        const char* name;
        bool ours;
        const char* target;
    };
    // A name is accepted when a target that is not empty is followed by a dot and exactly six
    // letters or digits. The split is at the last dot, so "a.b.c.XXXXXX" gives "a.b.c".
    const Case cases[] = {
        {"commandhistory.txt.Ab9Zq0", true, "commandhistory.txt"},
        {"a.b.c.XXXXXX", true, "a.b.c"},
        {"x.000000", true, "x"},
        {".Ab9Zq0", false, ""},                     // no target
        {"commandhistory.txt.Ab9Zq", false, ""},    // five letters
        {"commandhistory.txt.Ab9Zq01", false, ""},  // seven
        {"commandhistory.txt.Ab-Zq0", false, ""},
        {"commandhistory.txt_Ab9Zq0", false, ""},
        {"commandhistory.txt.damaged-1", false, ""},
        {"commandhistory.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string_view target;
        EXPECT_EQ(ReplacementFile::IsReplacementName(c.name, target), c.ours);
        // The target is compared only for accepted names; for the others nothing is expected of
        // it.
        if (c.ours) {
            EXPECT_EQ(target, c.target);
        }
    }
}

// A killed save leaves "<name>.XXXXXX" beside its file. At the next read
// the stale ones of the owner's own names go: regular files only, last
// changed a minute or more away from now; a link is left (and what it
// points at), as is a FIFO, a folder, a young file (another client's save
// under way) and the replacements of names that are not the owner's.
TEST(ReplacementFile, RemovesOnlyItsOwnStaleFiles) {
    test::TempDir temp;
    // A fixed time is passed in, so the ages in the table do not depend on when the test runs.
    constexpr std::int64_t Now = 2'000'000'000;
    constexpr std::int64_t Stale = ReplacementFile::StaleAfterSeconds;
    // Sets the access and modification times. The flag makes it act on a link itself; without it
    // the link entry would change the time of the outside file and keep its own.
    const auto touch = [](const std::string& path, std::int64_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    enum class Kind { File, Link, Fifo, Folder };
    struct Entry {
        const char* name;
        Kind kind;
        std::int64_t modified;
        bool removed;
    };
    // The Stale limit counts in both directions: a file exactly that far from now is removed, and
    // one a second nearer stays. The entries from the link onwards are old enough, so only their
    // type or name protects them.
    const Entry entries[] = {
        {"history.txt.Ab12Cd", Kind::File, Now - Stale, true},
        {"history.txt.Zz99zz", Kind::File, Now - 24 * 3600, true},
        {"history.txt.Fu7ure", Kind::File, Now + Stale, true},  // a clock set back since
        {"history.txt.Young1", Kind::File, Now - Stale + 1, false},
        {"history.txt.Young2", Kind::File, Now + Stale - 1, false},
        {"history.txt.LinkLk", Kind::Link, Now - 3600, false},
        {"history.txt.Fifo00", Kind::Fifo, Now - 3600, false},
        {"history.txt.Folder", Kind::Folder, Now - 3600, false},
        {"other.txt.Ab12Cd", Kind::File, Now - 3600, false},
        {"history.txt.damaged-1", Kind::File, Now - 3600, false},
        {"history.txt", Kind::File, Now - 3600, false},
    };
    // Lies behind the link entry. Its text is read again at the end to show that the link was not
    // followed.
    const std::string outside = temp / "outside.txt";
    WriteFileText(outside, "not ours");
    for (const Entry& entry : entries) {
        const std::string path = temp / entry.name;
        switch (entry.kind) {
            case Kind::File:
                WriteFileText(path, "half a save");
                break;
            case Kind::Link:
                std::filesystem::create_symlink(outside, path);
                break;
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
            case Kind::Folder:
                std::filesystem::create_directory(path);
                break;
        }
        // Comes after the entry is created, since creating and writing a file sets its time to the
        // present.
        touch(path, entry.modified);
    }
    std::size_t expected = 0;
    // Derived from the table, where three entries are marked as removed, so new rows need no
    // change here.
    for (const Entry& entry : entries) expected += entry.removed ? 1 : 0;
    // Is asked about the target name without the suffix: "history.txt.Ab12Cd" arrives as
    // "history.txt" and is accepted, while "other.txt" is refused.
    const auto history = [](std::string_view name) { return name == "history.txt"; };
    EXPECT_EQ(ReplacementFile::RemoveStale(FilePath(temp.Path()), history, Now), expected);
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const std::filesystem::path path = temp / entry.name;
        // symlink_status looks at the link itself, so the link entry counts as present in its own
        // right, whatever has become of the file it points at.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), !entry.removed);
    }
    EXPECT_EQ(ReadFileText(outside), "not ours");
    // Nothing left to remove; a folder that is not there removes nothing.
    EXPECT_EQ(ReplacementFile::RemoveStale(FilePath(temp.Path()), history, Now), 0u);
    EXPECT_EQ(ReplacementFile::RemoveStale(FilePath(temp / "missing"), history, Now), 0u);
}

}  // namespace
}  // namespace mrth
