/*
 * Covers File, the user-file writers built on whole-file replacement, and the process-wide file
 * locations. Texts are written through the code under test and read back as raw bytes, so line
 * ends and truncation show exactly. Failures are provoked with real conditions such as a FIFO, a
 * folder or a blocking file, with a hook before the rename and with a file size limit. The
 * locations test runs in a child process, because its settings would outlast it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/FileLocations.h"
#include "platform/ReplacementFile.h"
#include "platform/UserFiles.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/ForkedProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/FileBytes.h"

namespace mrth {
namespace {

using test::ReadFileText;
using test::WriteFileText;

TEST(File, ReadLineEndsAtEveryLineEnd) {
    // 100 bytes more than one ReadLine returns, so this line comes back in two pieces: the first
    // MaxLineBytes bytes, then the remaining 100.
    const std::string longLine(File::MaxLineBytes + 100, 'z');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;  // successive ReadLine results, then ""
    };
    // In "LF CR is two ends" the LF ends "ab" and the CR then ends an empty line; only CR followed
    // by LF counts as one end. In the last row MaxLineBytes - 1 letters and the CR fill the window
    // exactly, so the LF is met by the next read.
    const Case cases[] = {
        {"CR LF", "ab\r\ncd", {"ab", "cd"}},
        {"LF", "ab\ncd\n", {"ab", "cd"}},
        {"CR", "ab\rcd", {"ab", "cd"}},
        {"LF CR is two ends", "ab\n\rcd", {"ab", "", "cd"}},
        {"empty lines", "\n\nx", {"", "", "x"}},
        {"longer than the window", longLine + "\nend",
         {longLine.substr(0, File::MaxLineBytes), longLine.substr(File::MaxLineBytes), "end"}},
        // The window ends between CR and LF: the LF ends an empty line.
        {"CR LF across the window", std::string(File::MaxLineBytes - 1, 'y') + "\r\nz",
         {std::string(File::MaxLineBytes - 1, 'y'), "", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir temp;
        WriteFileText(temp / "lines", c.bytes);
        FileError error;
        File file(FilePath(temp / "lines"), FileOpenRead, error);
        ASSERT_TRUE(file.IsOpen());
        for (const std::string& line : c.lines) EXPECT_EQ(file.ReadLine(), line);
        // The end of the file also reads as "", so the text alone does not tell it from an empty
        // line.
        EXPECT_EQ(file.ReadLine(), "");
        // The same lines from the bytes in memory.
        std::string_view rest = c.bytes;
        // NextLine takes the line and its end off the front of rest, and must split at the same
        // places as ReadLine, the window limit included.
        for (const std::string& line : c.lines) EXPECT_EQ(File::NextLine(rest), line);
        EXPECT_TRUE(rest.empty());
    }
}

TEST(File, OpenReportsErrnoAndWriteTextCountsBytes) {
    test::TempDir temp;
    FileError error;
    // The folder "no" does not exist. The open reports errno in crtError and leaves systemCode at
    // 0, unlike the folder operations, which use systemCode.
    File missing(FilePath(temp / "no/such"), FileOpenRead, error);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Descriptor(), -1);
    EXPECT_EQ(error.crtError, ENOENT);
    EXPECT_EQ(error.systemCode, 0);
    // Closing a file that was not opened answers false.
    EXPECT_FALSE(missing.Close());

    File file(FilePath(temp / "out"), FileOpenWrite | FileOpenCreate | FileOpenTruncate, error);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(error.crtError, 0);
    EXPECT_EQ(file.WriteText(""), 0u);
    EXPECT_EQ(file.WriteText("a\nb"), 3u);  // binary: no translation
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFileText(temp / "out"), "a\nb");
    struct stat st {};
    ASSERT_EQ(::stat((temp / "out").c_str(), &st), 0);
    // The new file gives no rights to group or others.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Read-write, created when missing, an existing file kept as it is; what is
// no regular file is refused without waiting (a FIFO with no writer would
// hold a plain open).
TEST(File, OpenReadWriteCreatesKeepsAndRefusesWhatIsNoFile) {
    test::TempDir temp;
    const std::string fifo = temp / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteFileText(temp / "kept", "old");
    struct Case {
        const char* name;
        std::string path;
        bool opened;
        std::string contentAfter;  // after writing "x" at the start
    };
    const Case cases[] = {
        {"missing", temp / "new", true, "x"},
        {"existing", temp / "kept", true, "xld"},
        {"a FIFO", fifo, false, ""},
        {"a folder", std::string(temp.Path()), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is set first and opened later, the other way in besides the opening
        // constructor.
        File file;
        file.SetPath(FilePath(c.path));
        FileError error;
        ASSERT_EQ(file.OpenReadWrite(error), c.opened);
        if (!c.opened) {
            EXPECT_FALSE(file.IsOpen());
            continue;
        }
        // Written at the start without truncating: "old" becomes "xld", with only the first byte
        // replaced.
        EXPECT_EQ(file.WriteText("x"), 1u);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadFileText(c.path), c.contentAfter);
    }
}

TEST(UserFiles, WriteUserFileCreatesFoldersReplacesContentAndWritesCrLf) {
    test::TempDir temp;
    const FilePath userFiles(temp / "user");
    FilePath full;
    FileError error;
    ASSERT_TRUE(writeUserFile(userFiles, FilePath("logs/deep/notes.txt"), full, "one\ntwo\n", error));
    EXPECT_EQ(full.View(), temp / "user/logs/deep/notes.txt");
    // A CR goes in before each LF, so the 8 bytes given become 10 on disk.
    EXPECT_EQ(ReadFileText(full.CStr()), "one\r\ntwo\r\n");

    ASSERT_TRUE(writeUserFile(userFiles, FilePath("logs/deep/notes.txt"), full, "x", error));
    EXPECT_EQ(ReadFileText(full.CStr()), "x");  // the whole content replaced

    // A file standing where a folder must go.
    WriteFileText(temp / "blocker", "");
    // "blocker" is a regular file used as the user folder, so "a" cannot be created below it.
    EXPECT_FALSE(writeUserFile(FilePath(temp / "blocker"), FilePath("a/b.txt"), full, "x", error));
    EXPECT_NE(error.systemCode, 0);
}

// The file is replaced whole: a write stopped before its rename, or cut
// short by a full disk, leaves the old file; a link is replaced, never
// written through; a FIFO or a folder in its place is kept.
TEST(UserFiles, WriteUserFileReplacesTheWholeFileOrNothing) {
    test::TempDir temp;
    const FilePath userFiles(temp.Path());
    const std::string path = temp / "notes.txt";
    FilePath full;
    FileError error;
    ASSERT_TRUE(writeUserFile(userFiles, FilePath("notes.txt"), full, "old\n", error));
    {
        SCOPED_TRACE("stopped before the rename");
        // The hook is static and answers false to stop the write at the last step. It must be
        // cleared again, or later writes in this process would stop too; the check in between is
        // an EXPECT, so the reset is reached even when it fails.
        ReplacementFile::SetBeforeRenameHook([] { return false; });
        EXPECT_FALSE(writeUserFile(userFiles, FilePath("notes.txt"), full, "new\n", error));
        ReplacementFile::SetBeforeRenameHook(nullptr);
        EXPECT_EQ(ReadFileText(path), "old\r\n");
    }
    {
        SCOPED_TRACE("the disk full after a few bytes");
        bool written = true;
        {
            // The text becomes 13 bytes with its CR, well over the 4 allowed. The inner block ends
            // the limit's life before the expectations run.
            const test::FileSizeLimit fullDisk(4);
            ASSERT_TRUE(fullDisk.Set());
            written = writeUserFile(userFiles, FilePath("notes.txt"), full, "longer text\n", error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFileText(path), "old\r\n");
    }
    // One entry, notes.txt itself: the two failed writes left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()),
                            std::filesystem::directory_iterator()),
              1);

    SCOPED_TRACE("what stands in its place");
    WriteFileText(temp / "target.txt", "kept");
    std::filesystem::create_symlink(temp / "target.txt", temp / "link.txt");
    ASSERT_TRUE(writeUserFile(userFiles, FilePath("link.txt"), full, "new", error));
    // The link has become a regular file with the new text, while its former target keeps its own.
    EXPECT_FALSE(std::filesystem::is_symlink(temp / "link.txt"));
    EXPECT_EQ(ReadFileText(temp / "link.txt"), "new");
    EXPECT_EQ(ReadFileText(temp / "target.txt"), "kept");

    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(temp / "folder");
    for (const char* name : {"fifo", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(writeUserFile(userFiles, FilePath(name), full, "x", error));
        // Refused by kind: renaming over the FIFO would have succeeded and destroyed it.
        EXPECT_EQ(error.systemCode, FileErrorNotAFile);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(temp / "fifo"));
    EXPECT_TRUE(std::filesystem::is_empty(temp / "folder"));
}

TEST(UserFiles, WriteProductFileGoesBelowTheProductFolder) {
    test::TempDir temp;
    FilePath full;
    FileError error;
    ASSERT_TRUE(WriteProductFile(FilePath(temp.Path()), FilePath("logs/buildinfo.txt"), "a\nb", full, error));
    // The product folder's name is put between the given root and the relative path, and the line
    // ends are converted as for user files.
    EXPECT_EQ(full.View(), temp / "Vethra Valdrenn/logs/buildinfo.txt");
    EXPECT_EQ(ReadFileText(full.CStr()), "a\r\nb");
}

// Changes process-wide state, so it is meant to be called in the child process below. An ASSERT
// that fails here ends just this function; the caller asks HasFailure for the result.
void CheckFileLocations(const test::TempDir& temp) {
    WriteFileText(temp / "random.dat", "old identifier");
    ASSERT_TRUE(SetFileLocations(FilePath(temp / "data"), FilePath(temp / "random.dat")));
    EXPECT_EQ(GetDataFolder().View(), temp / "data");
    EXPECT_EQ(GetProductDataFolder().View(), temp / "data/Vethra Valdrenn");
    EXPECT_EQ(ReadFileText(temp / "random.dat"), "");  // starts empty every run

    // This shared pointer keeps the file open after the second SetFileLocations has dropped it.
    const std::shared_ptr<File> held = GetMachineIdFile();
    ASSERT_NE(held, nullptr);
    // 23 characters and the closing zero make 24 bytes, and the zero is written and compared like
    // the rest.
    const char id[24] = "0123456789abcdefghijklm";
    EXPECT_EQ(held->Write(id, sizeof(id)), 24);
    // The write left the position at 24, so reading back needs a return to the start.
    ASSERT_TRUE(held->Seek(0));
    char back[24] = {};
    EXPECT_EQ(held->Read(back, sizeof(back)), 24);
    EXPECT_EQ(std::string(back, 24), std::string(id, 24));

    // A folder that cannot hold the file: no identifier file, and the one a
    // caller still holds stays usable.
    EXPECT_FALSE(SetFileLocations(FilePath(temp / "data2"), FilePath(temp / "no/such/random.dat")));
    EXPECT_EQ(GetMachineIdFile(), nullptr);
    // The data folder has changed although the call answered false; the failure concerns the
    // identifier file alone.
    EXPECT_EQ(GetDataFolder().View(), temp / "data2");
    EXPECT_TRUE(held->Seek(0));
}

TEST(FileLocations, SetFileLocationsFixesDataFolderAndTruncatesMachineId) {
    test::TempDir temp;
    // The locations are process-wide: set them in a helper process, so that
    // later tests still see the launcher's folders.
    test::ForkedProcess child([&temp](test::ForkedProcess::Channel&) {
        CheckFileLocations(temp);
        // Failure messages sit in the child's stdout buffer; flushed here, they appear however the
        // child ends.
        std::fflush(stdout);
        // Failures are recorded in the child's memory, which the parent does not see, so the exit
        // code carries them over.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace mrth
