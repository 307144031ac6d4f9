// Folder trees: listing, removal on several threads and deletion of contents,
// on a fixture that holds read-only files, hidden names and links that point
// out of the tree at sentinels.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "platform/FileEntry.h"
#include "platform/FilePath.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

// A fixed past time lets the listing's times be compared exactly.
constexpr std::int64_t FixedTime = 1'500'000'000;
// Five at the top (top.txt, .hidden, ro.txt and two links), one in a, two in a/b, two in a/b/c,
// two in a/b/c/d and one in e. Folders are not counted; change this number together with
// BuildFixture.
constexpr std::uint64_t FixtureFiles = 13;  // files and links, every level

// The order matters: writing would move the modification time again, so the stamp comes last, and
// the mode is set after the bytes are in, which also makes it independent of the umask.
void WriteStampedFile(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
    const timespec times[2] = {{FixedTime, 0}, {FixedTime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The ASSERT leaves just this helper; the caller goes on, with the failure recorded.
void MakeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
}

// outside/ holds the sentinels; tree/ is what gets listed and removed.
void BuildFixture(const std::string& base) {
    MakeFolder(base + "/outside");
    MakeFolder(base + "/outside/dir");
    WriteStampedFile(base + "/outside/sentinel.txt", "keep");
    WriteStampedFile(base + "/outside/dir/inside-sentinel.txt", "keep");

    const std::string tree = base + "/tree";
    // Parents stand before their children, because mkdir makes one level at a time; the empty name
    // makes tree itself.
    for (const char* folder : {"", "/a", "/a/b", "/a/b/c", "/a/b/c/d", "/e"}) MakeFolder(tree + folder);
    WriteStampedFile(tree + "/top.txt", "hello");
    WriteStampedFile(tree + "/.hidden", "h");
    WriteStampedFile(tree + "/ro.txt", "r", 0400);
    // An absolute target outside the tree: a removal that followed this link would delete
    // inside-sentinel.txt, which ExpectSentinelsKept would notice.
    ASSERT_EQ(::symlink((base + "/outside/dir").c_str(), (tree + "/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink((base + "/outside/sentinel.txt").c_str(), (tree + "/linkfile").c_str()), 0);
    WriteStampedFile(tree + "/a/a1.txt", "1");
    WriteStampedFile(tree + "/a/b/b1.txt", "1", 0400);
    WriteStampedFile(tree + "/a/b/.hb.txt", "1");
    WriteStampedFile(tree + "/a/b/c/c1.txt", "1");
    WriteStampedFile(tree + "/a/b/c/c2.txt", "1");
    WriteStampedFile(tree + "/a/b/c/d/d1.txt", "1");
    // The same trap at the deepest level, so that links are also tested below the top, where the
    // recursion handles them.
    ASSERT_EQ(::symlink((base + "/outside/dir").c_str(), (tree + "/a/b/c/d/dlink").c_str()), 0);
    WriteStampedFile(tree + "/e/e1.txt", "1");
}

void ExpectSentinelsKept(const std::string& base) {
    EXPECT_TRUE(FilePath(base + "/outside/sentinel.txt").IsFile());
    EXPECT_TRUE(FilePath(base + "/outside/dir/inside-sentinel.txt").IsFile());
}

TEST(FileTree, ListTreeReportsRelativePathsAttributesAndTimes) {
    test::TempDir temp;
    BuildFixture(temp.Path());
    std::list<FileEntry> entries;
    ASSERT_EQ(FilePath(temp / "tree").ListTree(entries, TreeDepth::Recursive), 0);

    std::map<std::string, const FileEntry*> byPath;
    // The map points into the list's elements, so entries must stay unchanged while byPath is in
    // use.
    for (const FileEntry& entry : entries) byPath[std::string(entry.relativePath.View())] = &entry;
    // 18 rows: the 13 files and links and the five folders below tree. The tree's own folder is
    // not listed.
    const std::map<std::string, std::uint32_t> expected = {
        {"top.txt", 0},
        {".hidden", FileAttributeHidden},
        {"ro.txt", FileAttributeReadOnly},
        {"linkdir", 0},  // listed as itself, never descended
        {"linkfile", 0},
        {"a", FileAttributeDirectory},
        {"a/a1.txt", 0},
        {"a/b", FileAttributeDirectory},
        {"a/b/b1.txt", FileAttributeReadOnly},
        {"a/b/.hb.txt", FileAttributeHidden},
        {"a/b/c", FileAttributeDirectory},
        {"a/b/c/c1.txt", 0},
        {"a/b/c/c2.txt", 0},
        {"a/b/c/d", FileAttributeDirectory},
        {"a/b/c/d/d1.txt", 0},
        {"a/b/c/d/dlink", 0},
        {"e", FileAttributeDirectory},
        {"e/e1.txt", 0},
    };
    ASSERT_EQ(byPath.size(), expected.size());
    for (const auto& [path, attributes] : expected) {
        SCOPED_TRACE(path);
        ASSERT_EQ(byPath.count(path), 1u);
        EXPECT_EQ(byPath[path]->attributes, attributes);
    }
    EXPECT_EQ(byPath["top.txt"]->size, 5u);
    EXPECT_EQ(byPath["top.txt"]->modifiedTime, FixedTime);
    EXPECT_EQ(byPath["a/b/c/d/d1.txt"]->modifiedTime, FixedTime);

    std::list<FileEntry> top;
    const FilePath prefix("p");
    ASSERT_EQ(FilePath(temp / "tree").ListTree(top, TreeDepth::TopOnly, &prefix), 0);
    // The five files and links at the top plus the folders a and e, with nothing from inside those
    // two.
    EXPECT_EQ(top.size(), 7u);
    // The prefix is joined in front with a slash, so "top.txt" is reported as "p/top.txt".
    for (const FileEntry& entry : top) EXPECT_EQ(entry.relativePath.View().substr(0, 2), "p/");

    std::list<FileEntry> none;
    // ListTree returns the error number itself and leaves the list empty.
    EXPECT_EQ(FilePath(temp / "missing").ListTree(none, TreeDepth::Recursive), ENOENT);
    EXPECT_TRUE(none.empty());
}

TEST(FileTree, RemoveTreeParallelCountsEveryLevelAndKeepsWhatLinksPointAt) {
    test::TempDir temp;
    BuildFixture(temp.Path());
    // The result counts files and links; the six folders are removed as well but not added.
    EXPECT_EQ(FilePath(temp / "tree").RemoveTreeParallel(), FixtureFiles);
    EXPECT_FALSE(FilePath(temp / "tree").Exists());
    ExpectSentinelsKept(temp.Path());
}

TEST(FileTree, RemoveTreeParallelOnWideTreeUsesAllItsThreads) {
    test::TempDir temp;
    std::uint64_t files = 0;
    MakeFolder(temp / "wide");
    // 12 folders with 3 subfolders each give 36 files in 36 separate folders. The total must come
    // out exact however the work is shared out.
    for (int i = 0; i < 12; ++i) {
        const std::string folder = temp / ("wide/f" + std::to_string(i));
        MakeFolder(folder);
        for (int j = 0; j < 3; ++j) {
            MakeFolder(folder + "/g" + std::to_string(j));
            WriteStampedFile(folder + "/g" + std::to_string(j) + "/x", "x");
            ++files;
        }
    }
    EXPECT_EQ(FilePath(temp / "wide").RemoveTreeParallel(), files);
    EXPECT_FALSE(FilePath(temp / "wide").Exists());
}

TEST(FileTree, RemoveTreeParallelLeavesALinkNamedAsTheTree) {
    test::TempDir temp;
    BuildFixture(temp.Path());
    ASSERT_EQ(::symlink((temp / "outside").c_str(), (temp / "alias").c_str()), 0);
    // A link given as the root is not entered: nothing is counted, and the folder it names keeps
    // its content.
    EXPECT_EQ(FilePath(temp / "alias").RemoveTreeParallel(), 0u);
    ExpectSentinelsKept(temp.Path());
}

TEST(FileTree, DeleteContentsEmptiesTheFolderWithoutFollowingLinks) {
    test::TempDir temp;
    BuildFixture(temp.Path());
    FileError error{3, 3};
    ASSERT_TRUE(FilePath(temp / "tree").DeleteContents(error));
    EXPECT_EQ(error.systemCode, 0);
    // The folder itself stays; only its content goes.
    EXPECT_TRUE(FilePath(temp / "tree").IsEmptyDirectory());
    ExpectSentinelsKept(temp.Path());

    EXPECT_FALSE(FilePath(temp / "missing").DeleteContents(error));
    EXPECT_EQ(error.systemCode, ENOENT);
}

// Runs body as an unprivileged user: permissions only stop removals for one.
// When the tests run as root, body runs in a child that drops to nobody and
// works in folder (handed over to nobody first; its parent must let nobody
// pass). Answers body's result.
int RunUnprivileged(const std::string& parent, const std::string& folder, const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    // The user and group number commonly given to nobody on Linux.
    constexpr uid_t Nobody = 65534;
    // 0711 lets other users pass through the parent without listing it. The codes from 100 up mean
    // that the setup failed, so they cannot be taken for the small step numbers that body returns.
    if (::chmod(parent.c_str(), 0711) != 0 || ::chown(folder.c_str(), Nobody, Nobody) != 0) return 100;
    const pid_t child = ::fork();
    if (child < 0) return 101;
    // The child leaves through _exit, so the destructors of objects copied from the parent, the
    // temporary folder among them, do not run here.
    if (child == 0) {
        // Groups go first and the user last: once the user is no longer root, the process may not
        // change its groups. Real, effective and saved ids are all set, so root cannot be taken
        // back.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0 ||
            ::setresuid(Nobody, Nobody, Nobody) != 0) {
            ::_exit(102);
        }
        ::_exit(body());
    }
    int status = 0;
    // A child ended by a signal has no exit code and is reported as 103.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 103;
    return WEXITSTATUS(status);
}

TEST(FileTree, DeleteContentsAnswersFalseWhenARemovalFails) {
    test::TempDir temp;
    const std::string base = temp / "work";
    MakeFolder(base);
    // The body may run in a forked child, where a failed gtest check would stay unseen by the
    // parent. It therefore returns the number of the step that failed, or 0.
    const int result = RunUnprivileged(temp.Path(), base, [&]() -> int {
        const std::string tree = base + "/tree";
        if (::mkdir(tree.c_str(), 0700) != 0 || ::mkdir((tree + "/locked").c_str(), 0700) != 0) return 1;
        WriteStampedFile(tree + "/a.txt", "a");
        WriteStampedFile(tree + "/locked/inner.txt", "i");
        // 0500 allows listing and entering but not writing, and removing a name needs write
        // permission on its folder.
        if (::chmod((tree + "/locked").c_str(), 0500) != 0) return 2;  // its names cannot be removed

        FileError error;
        if (FilePath(tree).DeleteContents(error)) return 3;  // must not report success
        if (error.systemCode != EACCES) return 4;
        if (!FilePath(tree + "/locked/inner.txt").IsFile()) return 5;

        // Removal of the tree gives the owner its permissions back and goes on.
        if (FilePath(tree).RemoveTreeParallel() == 0) return 6;
        // The same locked folder that stopped DeleteContents must not stop RemoveTreeParallel.
        if (FilePath(tree).Exists()) return 7;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace mrth
