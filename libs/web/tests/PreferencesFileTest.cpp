/*
 * Checks how preference files are named, opened and replaced, working on real files in temporary
 * folders, and how an account number is put into a text. Reading tries the current path first and
 * then an older name made from a base path, a variant word, a suffix and a build flavour; whatever
 * cannot be used comes back as a null pointer. Writing goes to a replacement object, and its
 * content shows under the path after Commit. Several tests build up the folder step by step, so
 * their blocks depend on running in the written order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/BuildInfo.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/Fifo.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ForkedProcess.h"
#include "testsupport/TempDir.h"
#include "web/PreferencesFile.h"
#include "web/UserIdTemplate.h"

namespace mrth::tarnwick {
namespace {

using test::WriteFileText;

// Makes a single read of at most 64 bytes, which is enough for the short texts written here;
// longer content would come back cut. A negative result from Read becomes an empty string, so a
// failed read shows up as a text mismatch.
std::string ReadAll(File& file) {
    std::string text(64, '\0');
    const std::int64_t got = file.Read(text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

TEST(PreferencesFile, NamesOfEachFileAndFlavour) {
    EXPECT_EQ(PreferencesFile::fileName(PreferencesFile::ClientSuffix), "preferences_client.dat");
    EXPECT_EQ(PreferencesFile::fileName(PreferencesFile::TotpSuffix), "preferences_totp.dat");
    EXPECT_EQ(PreferencesFile::fileName(PreferencesFile::ClientVarsSuffix), "preferences2.dat");

    const FilePath base("/home/ann/.local/share/Morvith");
    struct Case {
        const char* name;
        const char* variant;
        const char* suffix;
        std::int32_t flavour;
        const char* expected;
    };
    // The rest of the name is joined to the base without a separator: base ".../Morvith", variant
    // "tarnwick" and suffix "_client" give ".../Morvithmorvith_tarnwick_preferences_client.dat", a
    // file beside the folder and not inside it. Flavour 33 adds "_rc" and 34 adds "_wip", while 0
    // and 35 add nothing. A variant holding a slash could lead to another folder, so the expected
    // answer is an empty path.
    const Case cases[] = {
        {"client, release", "tarnwick", "_client", 0,
         "/home/ann/.local/share/Morvithmorvith_tarnwick_preferences_client.dat"},
        {"client, rc", "tarnwick", "_client", 33,
         "/home/ann/.local/share/Morvithmorvith_tarnwick_preferences_client_rc.dat"},
        {"client, wip", "tarnwick", "_client", 34,
         "/home/ann/.local/share/Morvithmorvith_tarnwick_preferences_client_wip.dat"},
        {"other flavour", "tarnwick", "_client", 35,
         "/home/ann/.local/share/Morvithmorvith_tarnwick_preferences_client.dat"},
        {"trust tokens", "tarnwick", "_totp", 0,
         "/home/ann/.local/share/Morvithmorvith_tarnwick_preferences_totp.dat"},
        {"client variables, build type RC", BuildTypeName(1), "2", 34,
         "/home/ann/.local/share/Morvithmorvith_RC_preferences2_wip.dat"},
        {"client variables, unknown build type", BuildTypeName(9), "2", 0,
         "/home/ann/.local/share/Morvithmorvith_INVALID_preferences2.dat"},
        {"combined file", "tarnwick", "", 0,
         "/home/ann/.local/share/Morvithmorvith_tarnwick_preferences.dat"},
        {"variant word with a slash", "../../x", "_client", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreferencesFile::olderPath(base, c.variant, c.suffix,
                                             PreferencesFile::buildFlavourSuffix(c.flavour))
                      .View(),
                  c.expected);
    }
}

// The three blocks share one folder that fills up as they run: no file, then the older one, then
// both. Moving a block would change what it tests.
TEST(PreferencesFile, OpenForReadFallsBackToTheOlderName) {
    test::TempDir temp;
    const FilePath base(temp / "Morvith");
    const FilePath current(temp / "current.dat");
    const std::string older = temp / "Morvithmorvith_tarnwick_preferences_client.dat";
    {
        SCOPED_TRACE("neither file");
        EXPECT_EQ(PreferencesFile::openForRead(current, "_client", "tarnwick", base, ""), nullptr);
    }
    WriteFileText(older, "older");
    {
        SCOPED_TRACE("older file only");
        auto file = PreferencesFile::openForRead(current, "_client", "tarnwick", base, "");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(*file), "older");
        // The older file is found only under its exact name: another variant word or the flavour
        // suffix "_rc" leads to a path where nothing lies.
        EXPECT_EQ(PreferencesFile::openForRead(current, "_client", "other", base, ""), nullptr);
        EXPECT_EQ(PreferencesFile::openForRead(current, "_client", "tarnwick", base, "_rc"),
                  nullptr);
    }
    WriteFileText(current.CStr(), "current");
    {
        SCOPED_TRACE("current file, opened read-only");
        // Both files exist now, so getting "current" back proves that the current path wins over
        // the older one.
        auto file = PreferencesFile::openForRead(current, "_client", "tarnwick", base, "");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(*file), "current");
        EXPECT_LT(file->Write("x", 1), 0);
    }
}

TEST(PreferencesFile, ReadOnlyOlderFileCountsAsAbsent) {
    test::TempDir temp;
    const std::string older = temp / "Morvithmorvith_tarnwick_preferences.dat";
    WriteFileText(older, "older");
    // Mode 0400 leaves the owner able to read but not to write. The older file must then be
    // refused although its content could be read.
    ASSERT_EQ(::chmod(older.c_str(), 0400), 0);
    // Permissions do not stop the superuser: check as an ordinary account.
    const std::string folder = temp.Path();
    // Giving up the superuser's rights cannot be undone within a process, so it happens in a
    // forked child and the test process keeps its own. The returned number tells the outcomes
    // apart: 0 for refused, 1 for opened, 10 and 11 for a failed change of owner or account.
    test::ForkedProcess child([&folder](test::ForkedProcess::Channel&) {
        if (::geteuid() == 0) {
            const uid_t nobody = 65534;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                if (::chown(entry.path().c_str(), nobody, nobody) != 0) return 10;
            }
            // The walk above visits what is in the folder but not the folder itself, so that is
            // handed over here. The order matters: chown and setgid need the superuser's rights,
            // which setuid gives away, so setuid comes last.
            if (::chown(folder.c_str(), nobody, nobody) != 0 || ::setgid(nobody) != 0 ||
                ::setuid(nobody) != 0) {
                return 11;
            }
        }
        const auto file = PreferencesFile::openForRead(
            FilePath(folder + "/current.dat"), "", "tarnwick", FilePath(folder + "/Morvith"), "");
        return file == nullptr ? 0 : 1;
    });
    EXPECT_EQ(child.Wait(), 0);
}

// Anything but a regular file of sane size in place of a preference file
// (a FIFO, a folder, a huge file) counts as a missing one, with one log
// line, and opening it never waits.
TEST(PreferencesFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    test::TempDir temp;
    const FilePath base(temp / "Morvith");
    const FilePath current(temp / "current.dat");
    const std::string older = temp / "Morvithmorvith_tarnwick_preferences_client.dat";
    const auto opens = [&] {
        return PreferencesFile::openForRead(current, "_client", "tarnwick", base, "") != nullptr;
    };
    // A FIFO is opened on a thread of its own, so that a reader that waits
    // fails the test instead of hanging it.
    const auto refusedOnce = [&](const char* what, test::Fifo* fifo = nullptr) {
        const auto log = test::CapturedLog::Attach();
        bool opened = true;
        if (fifo != nullptr) {
            EXPECT_TRUE(fifo->EndsWithoutWaiting([&] { opened = opens(); }));
        } else {
            opened = opens();
        }
        test::CapturedLog::Detach(log);
        EXPECT_FALSE(opened);
        EXPECT_EQ(log->Count(what), 1u) << testing::PrintToString(log->lines);
    };
    {
        SCOPED_TRACE("FIFO as the current file");
        test::Fifo fifo(current.CStr());
        ASSERT_TRUE(fifo.Made());
        refusedOnce("not a regular file", &fifo);
    }
    {
        SCOPED_TRACE("FIFO as the older file");
        test::Fifo fifo(older);
        ASSERT_TRUE(fifo.Made());
        refusedOnce("not a regular file", &fifo);
    }
    {
        SCOPED_TRACE("folder as the current file");
        std::filesystem::create_directory(current.CStr());
        refusedOnce("not a regular file");
        // The folder has to go before the next case, which creates a plain file under the same
        // name.
        std::filesystem::remove(current.CStr());
    }
    {
        SCOPED_TRACE("current file past the size bound");
        WriteFileText(current.CStr(), "");
        // Growing the file with resize_file gives it the length without the test writing that many
        // bytes. The bound is inclusive: MaxFileBytes + 1 is refused, and exactly MaxFileBytes
        // still opens.
        std::filesystem::resize_file(current.CStr(), PreferencesFile::MaxFileBytes + 1);
        refusedOnce("larger than");
        std::filesystem::resize_file(current.CStr(), PreferencesFile::MaxFileBytes);
        EXPECT_TRUE(opens());
    }
}

TEST(PreferencesFile, OpenForWriteReplacesTheFileOnCommit) {
    test::TempDir temp;
    const FilePath path(temp / "preferences_client.dat");
    WriteFileText(path.CStr(), "old");
    FileError error;
    auto replacement = PreferencesFile::openForWrite(path, error);
    ASSERT_NE(replacement, nullptr);
    ASSERT_EQ(replacement->Content().Write("new", 3), 3);
    ASSERT_TRUE(replacement->Commit(error));
    File file(path, FileOpenRead, error);
    EXPECT_EQ(ReadAll(file), "new");
    // Missing folders are made on the way (a first start has none).
    replacement = PreferencesFile::openForWrite(FilePath(temp / "new/folder/file.dat"), error);
    ASSERT_NE(replacement, nullptr);
    ASSERT_TRUE(replacement->Commit(error));
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / "new/folder/file.dat"));
    // A plain file stands where a folder would be needed, so the missing folder cannot be made and
    // the answer is null.
    WriteFileText(temp / "plain", "");
    EXPECT_EQ(PreferencesFile::openForWrite(FilePath(temp / "plain/file.dat"), error), nullptr);
}

TEST(UserIdTemplate, ReplacesTheFirstMarker) {
    struct Case {
        const char* text;
        std::uint64_t account;
        bool ok;
        const char* out;
    };
    // One marker is replaced and a second one stays as it is. The large number is 2^64 - 2, which
    // would print as -2 if it passed through a signed type. A missing account is an error only
    // when the text has a marker to fill, and "%userid" without its closing percent sign is
    // ordinary text.
    const Case cases[] = {
        {"a%userid%b%userid%", 7, true, "a7b%userid%"},
        {"%userid%", 18446744073709551614ull, true, "18446744073709551614"},
        {"no marker", UserIdTemplate::NoAccount, true, "no marker"},
        {"a%userid%", UserIdTemplate::NoAccount, false, "untouched"},
        {"%userid", 7, true, "%userid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand, so that the failing case can show that expand leaves the output
        // alone.
        std::string out = "untouched";
        EXPECT_EQ(UserIdTemplate::expand(c.text, c.account, out), c.ok);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
