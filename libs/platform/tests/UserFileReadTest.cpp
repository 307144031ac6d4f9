// The one reader of the user's folders and its writing twin: what stands in
// place of a file (a FIFO, a folder, a link to nothing, a link loop, a file
// past its cap) is refused without waiting, with one log line naming it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/File.h"
#include "platform/UserFiles.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/Fifo.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::WriteFileText;

// Small enough for cases that sit exactly on the cap (16 bytes), one past it (17) and three past
// it (19).
constexpr std::uint64_t CapBytes = 16;

// What may stand at a path under test. The text given along with it matters only for Regular and
// LinkToRegular, the two that have contents.
enum class Thing { Regular, Missing, Fifo, Folder, LinkToNothing, LinkLoop, LinkToRegular };

// Puts the thing at path; a FIFO is kept by the returned object.
std::unique_ptr<test::Fifo> Make(Thing thing, const std::string& path, const std::string& text) {
    switch (thing) {
        case Thing::Regular:
            WriteFileText(path, text);
            break;
        case Thing::Missing:
            break;
        case Thing::Fifo: {
            auto fifo = std::make_unique<test::Fifo>(path);
            EXPECT_TRUE(fifo->Made());
            return fifo;
        }
        case Thing::Folder:
            fs::create_directory(path);
            break;
        case Thing::LinkToNothing:
            // The target is not created, so a test can look for this name later to tell whether
            // something was made through the link.
            fs::create_symlink(path + ".target", path);
            break;
        case Thing::LinkLoop:
            // The link holds its own bare file name, which resolves in its own folder back to
            // itself: a loop of one.
            fs::create_symlink(fs::path(path).filename(), path);
            break;
        case Thing::LinkToRegular:
            WriteFileText(path + ".target", text);
            fs::create_symlink(path + ".target", path);
            break;
    }
    return nullptr;
}

// Puts the thing at path and runs open, the log captured meanwhile: not
// waiting on a FIFO there is part of what is tested.
template <typename Open>
std::shared_ptr<test::CapturedLog> OpenWhereThingIs(Thing thing, const std::string& path,
                                                    const std::string& text, const Open& open) {
    // Held until the function returns, so the FIFO object is still there while open runs.
    const std::unique_ptr<test::Fifo> fifo = Make(thing, path, text);
    // Attached after Make, so the log starts with what open writes.
    const auto log = test::CapturedLog::Attach();
    if (fifo) {
        EXPECT_TRUE(fifo->EndsWithoutWaiting(open));
    } else {
        open();
    }
    test::CapturedLog::Detach(log);
    return log;
}

// ReadUserFile must give the right result, contents and log for whatever stands at the path. A
// missing file is as quiet as an empty one, but reports Missing; the refused ones are logged and
// yield empty contents.
TEST(UserFileRead, ReadsOnlyRegularFilesWithinTheirCap) {
    const std::string fits(CapBytes, 'a');
    struct Case {
        const char* name;
        Thing thing;
        std::string text;
        UserFileOversize oversize;
        UserFileRead result;
        std::string contents;
        const char* logged;  // part of the one log line, or null for none
    };
    // With 16 bytes allowed, 16 are read and nothing is logged. One more byte refuses the whole
    // file under Refuse, while KeepFirst returns the first 16 of 19. The FIFO case uses KeepFirst
    // to show that this choice does not let something other than a regular file through.
    const Case cases[] = {
        {"regular", Thing::Regular, "ab\ncd", UserFileOversize::Refuse, UserFileRead::Read,
         "ab\ncd", nullptr},
        {"exactly the cap", Thing::Regular, fits, UserFileOversize::Refuse, UserFileRead::Read,
         fits, nullptr},
        {"a byte past the cap", Thing::Regular, fits + "b", UserFileOversize::Refuse,
         UserFileRead::Refused, "", "is larger than 16 bytes: treated as damaged"},
        {"past the cap, first bytes kept", Thing::Regular, fits + "bcd",
         UserFileOversize::KeepFirst, UserFileRead::KeptFirst, fits,
         "is larger than 16 bytes: only its first 16 bytes are read"},
        {"empty", Thing::Regular, "", UserFileOversize::Refuse, UserFileRead::Read, "", nullptr},
        {"missing", Thing::Missing, "", UserFileOversize::Refuse, UserFileRead::Missing, "",
         nullptr},
        {"FIFO", Thing::Fifo, "", UserFileOversize::KeepFirst, UserFileRead::Refused, "",
         "is not a regular file: treated as missing"},
        {"folder", Thing::Folder, "", UserFileOversize::Refuse, UserFileRead::Refused, "",
         "is not a regular file: treated as missing"},
        {"link to nothing", Thing::LinkToNothing, "", UserFileOversize::Refuse,
         UserFileRead::Refused, "", "is a link to nothing: treated as missing"},
        {"link loop", Thing::LinkLoop, "", UserFileOversize::Refuse, UserFileRead::Refused, "",
         "is a link loop: treated as missing"},
        {"link to a regular file", Thing::LinkToRegular, "xy", UserFileOversize::Refuse,
         UserFileRead::Read, "xy", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir temp;
        const std::string path = temp / "file";
        const std::unique_ptr<test::Fifo> fifo = Make(c.thing, path, c.text);
        const auto log = test::CapturedLog::Attach();
        // Neither this start value nor the one for result is expected by a case, so a call that
        // leaves its outputs untouched fails the comparison.
        std::string contents = "stale";
        UserFileRead result = UserFileRead::Failed;
        const auto read = [&] { result = ReadUserFile(FilePath(path), CapBytes, contents, c.oversize); };
        if (fifo) {
            EXPECT_TRUE(fifo->EndsWithoutWaiting(read));
        } else {
            read();
        }
        test::CapturedLog::Detach(log);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(contents, c.contents);
        if (c.logged == nullptr) {
            EXPECT_TRUE(log->lines.empty()) << testing::PrintToString(log->lines);
        } else {
            EXPECT_EQ(log->lines.size(), 1u) << testing::PrintToString(log->lines);
            // The path must stand directly before the reason, so that the line tells which file it
            // means.
            EXPECT_EQ(log->Count(path + " " + c.logged), 1u) << testing::PrintToString(log->lines);
        }
    }
}

// Opening for writing follows a link to an existing regular file but creates nothing through a
// link that leads nowhere. The create and truncate flags are passed together, as these are the
// ones that could make or empty a file.
TEST(UserFileRead, WritingOpensOnlyRegularFilesAndCreatesThroughNoLink) {
    struct Case {
        const char* name;
        Thing thing;
        bool opened;
        const char* logged;
    };
    const Case cases[] = {
        {"missing: made private", Thing::Missing, true, nullptr},
        {"regular: truncated", Thing::Regular, true, nullptr},
        {"link to a regular file: followed", Thing::LinkToRegular, true, nullptr},
        {"FIFO", Thing::Fifo, false, "is not a regular file"},
        {"folder", Thing::Folder, false, "is not a regular file"},
        {"link to nothing", Thing::LinkToNothing, false, "is a link to nothing"},
        {"link loop", Thing::LinkLoop, false, "is a link loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir temp;
        const std::string path = temp / "file";
        File file;
        file.SetPath(FilePath(path));
        FileError error;
        bool opened = false;
        const auto log = OpenWhereThingIs(c.thing, path, "old text", [&] {
            opened = file.Open(FileOpenReadWrite | FileOpenCreate | FileOpenTruncate, error);
        });
        // Stops on a mismatch, because the two halves below assume opposite outcomes: a refusal
        // with its log line, or an open file to write to.
        ASSERT_EQ(opened, c.opened);
        if (!c.opened) {
            EXPECT_EQ(error.systemCode, FileErrorNotAFile);
            EXPECT_EQ(log->Count(path + " " + c.logged), 1u) << testing::PrintToString(log->lines);
            // Nothing was made where the link points.
            EXPECT_FALSE(fs::exists(path + ".target"));
            continue;
        }
        EXPECT_TRUE(log->lines.empty()) << testing::PrintToString(log->lines);
        // The cases with a regular file start with the 8 bytes of old text; reading back just
        // these 3 shows that the rest was cut off.
        EXPECT_EQ(file.WriteText("new"), 3u);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadFileText(path), "new");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mode is checked just for the file that Open itself made; in the other cases the test
        // created it beforehand.
        if (c.thing == Thing::Missing) {
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
}

TEST(UserFileRead, OpeningToReadRefusesWhatIsNoRegularFile) {
    struct Case {
        const char* name;
        Thing thing;
        std::int32_t systemCode;
        std::int32_t crtError;
        const char* logged;  // or null for nothing logged
    };
    // A FIFO or folder is told in systemCode with crtError at 0; the other failures are told as an
    // errno value with systemCode at 0. A link to nothing gives the same ENOENT as a missing file,
    // so the log line is what tells those two apart.
    const Case cases[] = {
        {"missing", Thing::Missing, 0, ENOENT, nullptr},
        {"FIFO", Thing::Fifo, FileErrorNotAFile, 0, "is not a regular file: treated as missing"},
        {"folder", Thing::Folder, FileErrorNotAFile, 0,
         "is not a regular file: treated as missing"},
        {"link to nothing", Thing::LinkToNothing, 0, ENOENT,
         "is a link to nothing: treated as missing"},
        {"link loop", Thing::LinkLoop, 0, ELOOP, "is a link loop: treated as missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir temp;
        const std::string path = temp / "file";
        File file;
        file.SetPath(FilePath(path));
        FileError error;
        // Starts as true so that the false expected below has to come from the call.
        bool opened = true;
        const auto log = OpenWhereThingIs(
            c.thing, path, "", [&] { opened = file.OpenRegular(FileOpenRead, CapBytes, error); });
        EXPECT_FALSE(opened);
        EXPECT_EQ(std::make_pair(error.systemCode, error.crtError),
                  std::make_pair(c.systemCode, c.crtError));
        EXPECT_EQ(log->lines.size(), c.logged != nullptr ? 1u : 0u)
            << testing::PrintToString(log->lines);
        if (c.logged != nullptr) {
            EXPECT_EQ(log->Count(path + " " + c.logged), 1u);
        }
    }
}

// What stands where a database file belongs is set aside, not deleted, and
// a new private file takes its place; a regular file is left as it is.
TEST(UserFileRead, ADatabaseFileIsMadeRegularAndPrivate) {
    for (const Thing thing : {Thing::Regular, Thing::Missing, Thing::Fifo, Thing::Folder,
                              Thing::LinkToNothing, Thing::LinkLoop}) {
        SCOPED_TRACE(static_cast<int>(thing));
        const test::TempDir temp;
        const std::string path = temp / "prices.db";
        const std::unique_ptr<test::Fifo> fifo = Make(thing, path, "kept");
        const auto log = test::CapturedLog::Attach();
        bool prepared = false;
        const auto prepare = [&] { prepared = PrepareUserDatabase(FilePath(path)); };
        if (fifo) {
            EXPECT_TRUE(fifo->EndsWithoutWaiting(prepare));
        } else {
            prepare();
        }
        test::CapturedLog::Detach(log);
        ASSERT_TRUE(prepared);
        struct stat st {};
        // lstat does not follow links, so a link still standing at the path fails the check even
        // if it leads to a regular file.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadFileText(path), thing == Thing::Regular ? "kept" : "");
        // In the Missing case nothing stood at the path, so there is nothing to set aside even
        // though a new file is made.
        const bool setAside = thing != Thing::Regular && thing != Thing::Missing;
        if (thing != Thing::Regular) {
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        // symlink_status looks at the link itself; a plain exists would follow a link that was set
        // aside and miss it when it leads to nothing.
        EXPECT_EQ(fs::exists(fs::symlink_status(path + ".damaged-1")), setAside);
        EXPECT_EQ(log->Count(path + " is set aside as " + path + ".damaged-1"), setAside ? 1u : 0u)
            << testing::PrintToString(log->lines);
        // The new file must not have been made through the dangling link.
        EXPECT_FALSE(fs::exists(path + ".target"));
    }
}

}  // namespace
}  // namespace mrth
