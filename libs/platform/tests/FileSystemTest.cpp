/*
 * Runs the folder side of FilePath against a real temporary folder: creating, querying, listing,
 * removing and moving. The tests build a small tree with plain system calls, act on it through
 * FilePath, then check both the answer and what is left on disk. Errors come back in a FileError,
 * which several tests fill with junk first to see that success clears it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

#include "platform/FilePath.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileBytes.h"

namespace mrth {
namespace {

using test::WriteFileText;

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type and keeps the permission, set-id and sticky bits.
std::uint32_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(FilePathFolders, CreateDirectoriesMakesPrivateNestedFolders) {
    test::TempDir temp;
    // Starts non-zero, so the two zeros expected below show that success resets both fields.
    FileError error{5, 5};
    const FilePath deep(temp / "a/b/c");
    ASSERT_TRUE(deep.CreateDirectories(error));
    EXPECT_EQ(error.crtError, 0);
    EXPECT_EQ(error.systemCode, 0);
    for (const char* level : {"a", "a/b", "a/b/c"}) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(FilePath(temp / level).IsDirectory());
        // 077 picks the bits of group and others: 0700 gives 0, while 0755 would give 055 and
        // fail.
        EXPECT_EQ(ModeOf(temp / level) & 077, 0u);  // neither group nor others
    }

    // An existing path answers true at once, and so does an existing file.
    EXPECT_TRUE(deep.CreateDirectories(error));
    WriteFileText(temp / "file", "x");
    EXPECT_TRUE(FilePath(temp / "file").CreateDirectories(error));

    // No separator: nothing to stand on, nothing created.
    EXPECT_FALSE(FilePath("mrth-no-such-relative-folder").CreateDirectories(error));
    EXPECT_FALSE(FilePath("mrth-no-such-relative-folder").Exists());

    // Below a file: the creation fails with the system's error.
    EXPECT_FALSE(FilePath(temp / "file/sub/deeper").CreateDirectories(error));
    // "file" is the regular file written above, so the system refuses to make a folder below it.
    EXPECT_EQ(error.systemCode, ENOTDIR);
}

TEST(FilePathFolders, QueriesAndListing) {
    test::TempDir temp;
    WriteFileText(temp / "f", "x");
    ASSERT_EQ(::mkdir((temp / "d").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((temp / "empty").c_str(), 0700), 0);
    WriteFileText(temp / "d/inner", "y");

    EXPECT_TRUE(FilePath(temp / "f").IsFile());
    EXPECT_FALSE(FilePath(temp / "f").IsDirectory());
    EXPECT_TRUE(FilePath(temp / "d").IsDirectory());
    EXPECT_FALSE(FilePath(temp / "missing").Exists());
    EXPECT_TRUE(FilePath(temp / "empty").IsEmptyDirectory());
    EXPECT_FALSE(FilePath(temp / "d").IsEmptyDirectory());
    // A file holds no entries either, but does not count as an empty directory.
    EXPECT_FALSE(FilePath(temp / "f").IsEmptyDirectory());
    // 1'600'000'000 seconds lies in September 2020, so a file written just now has a later time. A
    // missing file answers 0, not an error.
    EXPECT_GT(GetFileModifiedTime((temp / "f").c_str()), 1'600'000'000);
    EXPECT_EQ(GetFileModifiedTime((temp / "missing").c_str()), 0);

    std::vector<std::string> names;
    // The entries carry the listed folder's path in front, and d/inner must not appear, since the
    // listing stays on one level. Sorting frees the comparison from the order in which the system
    // returns names.
    for (const FilePath& path : FilePath(temp.Path()).ListDirectory()) names.emplace_back(path.View());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{temp / "d", temp / "empty", temp / "f"}));
    EXPECT_TRUE(FilePath(temp / "missing").ListDirectory().empty());
}

TEST(FilePathFolders, RemovalsReportTheirCodes) {
    test::TempDir temp;
    WriteFileText(temp / "f", "x");
    ASSERT_EQ(::mkdir((temp / "full").c_str(), 0700), 0);
    WriteFileText(temp / "full/x", "x");
    ASSERT_EQ(::mkdir((temp / "empty").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((temp / "full").c_str(), (temp / "link").c_str()), 0);

    struct Case {
        const char* name;
        bool directory;  // RemoveDirectory, else DeleteFile
        bool removed;
        std::int32_t code;
    };
    // The rows share one folder and run in order. The refusals come first, because the last three
    // rows really remove their entries: "f" must still exist when RemoveDirectory refuses it and
    // is deleted later.
    const Case cases[] = {
        {"f", true, false, FileErrorNotADirectory},
        {"full", true, false, FileErrorDirectoryNotEmpty},
        {"missing", true, false, FileErrorNotADirectory},
        {"link", true, false, FileErrorNotADirectory},   // a link is not its target
        {"missing", false, false, FileErrorNotAFile},
        {"full", false, false, FileErrorNotAFile},
        {"empty", true, true, 0},
        {"f", false, true, 0},
        {"link", false, true, 0},                       // the link goes, its target stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.directory ? " RemoveDirectory" : " DeleteFile"));
        // Junk in both fields, so a successful row proves that they are set to 0.
        FileError error{9, 9};
        const FilePath path(temp / c.name);
        EXPECT_EQ(c.directory ? path.RemoveDirectory(error) : path.DeleteFile(error), c.removed);
        EXPECT_EQ(error.systemCode, c.code);
        EXPECT_EQ(error.crtError, 0);
    }
    // "link" pointed at this folder; deleting the link left the folder and its content alone.
    EXPECT_TRUE(FilePath(temp / "full/x").IsFile());
}

TEST(FilePathFolders, MoveToRenamesFilesAndFoldersWithoutReplacing) {
    test::TempDir temp;
    WriteFileText(temp / "f", "content");
    ASSERT_EQ(::mkdir((temp / "d").c_str(), 0700), 0);
    WriteFileText(temp / "d/inner", "y");
    FileError error;

    ASSERT_TRUE(FilePath(temp / "f").MoveTo(FilePath(temp / "d/moved"), error));
    EXPECT_FALSE(FilePath(temp / "f").Exists());
    EXPECT_TRUE(FilePath(temp / "d/moved").IsFile());

    // Moving the folder takes along both inner and the file moved into it just before.
    ASSERT_TRUE(FilePath(temp / "d").MoveTo(FilePath(temp / "e"), error));
    EXPECT_TRUE(FilePath(temp / "e/inner").IsFile());
    EXPECT_TRUE(FilePath(temp / "e/moved").IsFile());

    WriteFileText(temp / "g", "other");
    // A plain rename would silently replace the file at the target; MoveTo must answer EEXIST
    // instead.
    EXPECT_FALSE(FilePath(temp / "g").MoveTo(FilePath(temp / "e/moved"), error));
    EXPECT_EQ(error.systemCode, EEXIST);
    // The bytes are still those first written to "f", which has by now moved twice, and not the
    // "other" of "g".
    std::ifstream kept(temp / "e/moved");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "content");

    EXPECT_FALSE(FilePath(temp / "missing").MoveTo(FilePath(temp / "x"), error));
    EXPECT_EQ(error.systemCode, ENOENT);
}

}  // namespace
}  // namespace mrth
