// The folder picker with stand-in zenity and kdialog scripts first (and
// alone) on PATH.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FolderPicker.h"
#include "testsupport/ProcessThreads.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using test::ScopedEnvironment;

class FolderPickerTest : public ::testing::Test {
protected:
    // A helper script on PATH; $DIR is the test folder.
    void AddHelper(const std::string& name, const std::string& body) {
        const std::string path = m_folder / name;
        // The script first writes its arguments, one to a line, to <name>.args and then runs body,
        // so the arguments are recorded even when body fails or kills the shell. $DIR is set in
        // single quotes, which keeps blanks in the path intact.
        std::ofstream(path) << "#!/bin/sh\nDIR='" << m_folder.Path() << "'\n"
                            << "printf '%s\\n' \"$@\" > \"$DIR/" << name << ".args\"\n"
                            << body << "\n";
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }

    std::string Arguments(const std::string& name) const {
        std::ifstream in(m_folder / (name + ".args"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Polls as the game's tick does, for at most 10 s.
    static std::int32_t WaitForAnswer(const FolderPick& pick) {
        // After the deadline the state is still Open, so a stuck helper makes the caller's
        // comparison fail instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pick.State() == FolderPick::Open && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pick.State();
    }

    // Must be declared before m_path, whose initializer uses it; on destruction PATH is then
    // restored before the folder goes.
    test::TempDir m_folder;
    // PATH holds nothing but the test folder, so an installed zenity or kdialog cannot be picked
    // up. Helper bodies therefore have to do with what the shell has built in, such as printf,
    // read and kill.
    ScopedEnvironment m_path{"PATH", m_folder.Path()};
};

TEST_F(FolderPickerTest, AnswersFromTheHelpers) {
    // Blanks and multi-byte UTF-8 characters, which must come back byte for byte.
    const std::string chosen =
        "/home/joueur/Mes dossiers/\xC3\x89t\xC3\xA9 \xE6\x97\xA5\xE8\xA8\x98";
    struct Case {
        const char* name;
        const char* zenity;   // script body, or null for no zenity
        const char* kdialog;  // script body, or null for no kdialog
        std::int32_t state;
        std::string folder;
        const char* argumentsOf;
        std::string arguments;
    };
    // The table keeps pointers into this string, so it must outlive cases.
    const std::string printChosen = "printf '%s\\n' '" + chosen + "'";
    // In the first row both helpers exist and zenity's answer counts; kdialog would have failed
    // with 3. A cancelled, killed or empty-handed helper ends as NothingChosen, the same as no
    // helper. An empty arguments field means that the arguments are not compared.
    const Case cases[] = {
        {"zenity answers", printChosen.c_str(), "exit 3", FolderPick::Chosen, chosen, "zenity",
         "--file-selection\n--directory\n"},
        {"zenity cancelled", "exit 1", nullptr, FolderPick::NothingChosen, "", "zenity", ""},
        {"kdialog without zenity", nullptr, printChosen.c_str(), FolderPick::Chosen, chosen,
         "kdialog", "--getexistingdirectory\n"},
        {"kdialog cancelled", nullptr, "exit 1", FolderPick::NothingChosen, "", "kdialog", ""},
        {"no helper", nullptr, nullptr, FolderPick::NothingChosen, "", nullptr, ""},
        {"empty answer", "printf '\\n'", nullptr, FolderPick::NothingChosen, "", "zenity", ""},
        {"killed helper", "kill -9 $$", nullptr, FolderPick::NothingChosen, "", "zenity", ""},
        {"only the last newline goes", "printf '/a\\n\\n'", nullptr, FolderPick::Chosen, "/a\n",
         "zenity", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous row's scripts, so a row sees just its own helpers. The .args
        // files stay, but a helper that runs writes its file anew.
        std::filesystem::remove(m_folder / "zenity");
        std::filesystem::remove(m_folder / "kdialog");
        if (c.zenity != nullptr) AddHelper("zenity", c.zenity);
        if (c.kdialog != nullptr) AddHelper("kdialog", c.kdialog);
        const std::shared_ptr<FolderPick> pick = FolderPicker::Start();
        ASSERT_TRUE(pick);
        EXPECT_EQ(WaitForAnswer(*pick), c.state);
        EXPECT_EQ(pick->Folder(), c.folder);
        if (c.argumentsOf != nullptr && !c.arguments.empty()) {
            EXPECT_EQ(Arguments(c.argumentsOf), c.arguments);
        }
    }
}

TEST_F(FolderPickerTest, DialogBelongsToTheOwnerWindow) {
    AddHelper("zenity", "exit 1");
    AddHelper("kdialog", "exit 1");
    // 0x2a00005 is 44040197 in decimal, the form expected in the arguments below. zenity gets it
    // joined to --attach with '=', kdialog as a separate argument.
    FolderPicker::SetOwnerWindow(0x2a00005);
    EXPECT_EQ(WaitForAnswer(*FolderPicker::Start()), FolderPick::NothingChosen);
    // With zenity gone, the next Start has to fall back to kdialog.
    std::filesystem::remove(m_folder / "zenity");
    EXPECT_EQ(WaitForAnswer(*FolderPicker::Start()), FolderPick::NothingChosen);
    // The owner window outlives the test object, so it is reset; otherwise the exact argument
    // lists of other tests would gain an --attach.
    FolderPicker::SetOwnerWindow(0);
    EXPECT_EQ(Arguments("zenity"), "--file-selection\n--directory\n--attach=44040197\n");
    EXPECT_EQ(Arguments("kdialog"), "--getexistingdirectory\n--attach\n44040197\n");
}

// The answer arrives once, after Start returned; until then the pick is open
// and shows no folder, and the dialog runs on the named picker thread.
TEST_F(FolderPickerTest, StateChangesOnceAfterTheDialogCloses) {
    // The helper blocks reading this FIFO, which keeps the dialog open until the test writes an
    // answer and makes the open state observable without a race.
    const std::string fifo = m_folder / "answer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    AddHelper("zenity", "read answer < \"$DIR/answer\"\nprintf '%s\\n' \"$answer\"");
    const std::shared_ptr<FolderPick> pick = FolderPicker::Start();

    // The final blank belongs to the name. Its 15 characters are the most that a Linux thread name
    // can hold.
    EXPECT_TRUE(test::AnyThreadNamed("Folder Browser "));
    EXPECT_EQ(pick->State(), FolderPick::Open);
    EXPECT_EQ(pick->Folder(), "");

    const int writer = ::open(fifo.c_str(), O_WRONLY);  // waits for the helper to listen
    ASSERT_GE(writer, 0);
    const std::string answer = "/srv/shared\n";
    ASSERT_EQ(::write(writer, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    ::close(writer);
    EXPECT_EQ(WaitForAnswer(*pick), FolderPick::Chosen);
    EXPECT_EQ(pick->Folder(), "/srv/shared");

    // Called directly, as a late second answer would be: the first one stays, both state and
    // folder.
    pick->Finish("/elsewhere");  // a second report changes nothing
    EXPECT_EQ(pick->State(), FolderPick::Chosen);
    EXPECT_EQ(pick->Folder(), "/srv/shared");
}

}  // namespace
}  // namespace mrth
