#include <gtest/gtest.h>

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

std::size_t EntriesIn(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

void WriteContent(ReplacementFile& replacement, const std::string& text) {
    ASSERT_EQ(replacement.Content().Write(text.data(), text.size()),
              static_cast<std::int64_t>(text.size()));
}

TEST(ReplacementFile, CommitSwapsTheWholeFileIn) {
    test::TempDir temp;
    const std::string target = temp / "prefs.dat";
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
    EXPECT_EQ(st.st_mode & 07777, 0600u);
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
        WriteContent(*replacement, "half");
    }
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
    {
        SCOPED_TRACE("stopped between the sync and the rename");
        ReplacementFile::SetBeforeRenameHook([] { return false; });
        auto replacement = ReplacementFile::Create(FilePath(target), error);
        ASSERT_NE(replacement, nullptr);
        WriteContent(*replacement, "new");
        EXPECT_FALSE(replacement->Commit(error));
        ReplacementFile::SetBeforeRenameHook(nullptr);
    }
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
}

TEST(ReplacementFile, MissingFolderAndNewFile) {
    test::TempDir temp;
    FileError error;
    EXPECT_EQ(ReplacementFile::Create(FilePath(temp / "no/such/prefs.dat"), error), nullptr);
    EXPECT_EQ(error.crtError, ENOENT);

    auto replacement = ReplacementFile::Create(FilePath(temp / "fresh.dat"), error);
    ASSERT_NE(replacement, nullptr);
    WriteContent(*replacement, "first");
    ASSERT_TRUE(replacement->Commit(error));
    EXPECT_EQ(ReadFileText(temp / "fresh.dat"), "first");
    EXPECT_FALSE(replacement->Commit(error));  // one commit per replacement
}

}  // namespace
}  // namespace mrth
