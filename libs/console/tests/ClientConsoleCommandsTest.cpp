// The client console's command tables run in the game-state tests'
// client: arguments each command refuses and what it prints then, what the
// accepted ones change in the preferences and the client, and the texts
// printed plainly.
#include <filesystem>

#include "ClientConsoleTestSupport.h"
#include "highlightfiles/HighlightFileBuilder.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/GpuModelRenderer.h"
#include "tarnwick/morvith3/world/ChatMessage.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"

namespace mrth::consoletest {
namespace {

using tarnwick::Client;

// Runs command lines directly against the fixture's console and client. Each test then reads the
// printed texts and the state the command changed.
class ClientConsoleCommandsTest : public ClientConsoleTest {
protected:
    // The output a line leaves, oldest first, at each level.
    struct Printed {
        std::vector<std::string> replies;
        std::vector<std::string> errors;
    };
    // Clears the output first, so the result belongs to this line alone. The line is executed at
    // once, without the queue. Info lines are not returned, but they stay in the console until the
    // next run and can be read with output().
    Printed run(const std::string& line) {
        console->ClearOutput();
        console->ExecuteLine(line, {}, -1);
        return {output(ConsoleLevel::Reply), output(ConsoleLevel::Error)};
    }
    // The rights level alone changes no command table. Entering a game state afterwards rebuilds
    // it, so the account has to be set first.
    void becomeStaff() {
        Client::AccountFields account = client.account();
        account.rightsLevel = 2;
        client.setAccountFields(account);
        enter(Client::GameStateTitleScreen);
    }
    tarnwick::ClientPreferences& preferences() { return *client.clientPreferences(); }
};

using Lines = std::vector<std::string>;

// The command sets a value when it gets exactly one argument. Any other count shows the current
// value, and a lone argument outside 0 to 2 is an error.
TEST_F(ClientConsoleCommandsTest, UiQualitySetsZeroToTwoAndShowsTheCurrentOtherwise) {
    EXPECT_EQ(run("uiquality 3").errors,
              Lines{"Invalid argument - Expected 0 (lowest quality) - 2 (highest quality)"});
    // Text that is no number is refused like a number out of range, with one error line.
    EXPECT_EQ(run("uiquality x").errors.size(), 1u);
    EXPECT_EQ(run("uiquality 2").replies, Lines{"UI quality set to 2"});
    EXPECT_EQ(preferences().uiQuality().value(), 2);
    // The change reaches the render context through the preference's callback.
    EXPECT_EQ(client.renderContext().Viewport().UiScaling(), 2);
    EXPECT_EQ(run("uiquality").replies, Lines{"Current UI quality is 2"});
    // Two arguments do not set anything: the quality stays 2 although the first one is a valid 1.
    EXPECT_EQ(run("uiquality 1 0").replies, Lines{"Current UI quality is 2"});
    // The help holds a "%": printed as it stands.
    EXPECT_EQ(run("? uiquality").replies,
              Lines{"Change the quality of the UI when the scaling is not 100%. Accepts 0, 1, "
                    "or 2."});
}

// Wrong arguments print usage and description as replies, not as errors. Success prints nothing,
// so the accepted sizes are checked in the preferences.
TEST_F(ClientConsoleCommandsTest, SetWindowSizeTakesTwoSizesAboveZero) {
    const Lines usage{"<lt>width<gt> <lt>height<gt>", "Sets the size of the client window"};
    EXPECT_EQ(run("setwindowsize 800").replies, usage);
    EXPECT_EQ(run("setwindowsize 0 600").replies, usage);
    // One bad size refuses the whole line, so the 900 is not stored by itself.
    EXPECT_EQ(run("setwindowsize 900 x").replies, usage);
    EXPECT_TRUE(run("setwindowsize 900 700").replies.empty());
    EXPECT_EQ(preferences().windowWidth().value(), 900);
    EXPECT_EQ(preferences().windowHeight().value(), 700);
    // The switch takes a number: "on" gives the usage, 1 sets it.
    EXPECT_EQ(run("setwindowtopmost on").replies,
              (Lines{"0 : unset | 1 :set", "Sets/unsets the client window as topmost"}));
    (void)run("setwindowtopmost 1");
    EXPECT_TRUE(preferences().windowTopmost().value());
}

// Covers the forms of the command: no argument for the usage, a name to show, a name and value to
// set, and -list for all that may be shown.
TEST_F(ClientConsoleCommandsTest, PrefsListsShowsSetsAndRefuses) {
    EXPECT_EQ(run("prefs").replies,
              (Lines{"prefs -list Display all preferences and their values<br>prefs "
                     "<lt>name<gt> Display preference value<br>prefs <lt>name<gt> <lt>value<gt> "
                     "Set preference to value",
                     "Get, set or list user preferences."}));
    // An unknown name is reported, while a name that may not be shown, further down, prints
    // nothing at all.
    EXPECT_EQ(run("prefs NoSuchThing").errors, Lines{"Unknown preference 'NoSuchThing'"});
    // CachedUserName may be neither set nor shown from the console.
    EXPECT_EQ(run("prefs CachedUserName someone").errors,
              Lines{"Cannot set preference 'CachedUserName' to 'someone'"});
    const Printed hidden = run("prefs CachedUserName");
    EXPECT_TRUE(hidden.replies.empty() && hidden.errors.empty());
    // The preference keeps its own range here as well: 7 is outside 0 to 2, whichever command
    // brings it.
    EXPECT_EQ(run("prefs UIQuality 7").errors, Lines{"Cannot set preference 'UIQuality' to '7'"});

    // The name is found without regard to case: "fpslimit" is typed and "FpsLimit" is printed.
    // Setting a value also prints the new one.
    const Lines shown = run("prefs fpslimit 30").replies;
    // Stops the test here when the count is wrong, since the next line reads the first element.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("FpsLimit <col=ffffff>30</col>")) << shown[0];
    EXPECT_EQ(preferences().fpsLimit().value(), 30);

    const Lines list = run("prefs -list").replies;
    // Compares only the start of each line, because the values that follow are not fixed by this
    // test.
    const auto listed = [&list](const std::string& start) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string& line) { return line.starts_with(start); });
    };
    EXPECT_TRUE(listed("DisplayFps <col=ffffff>"));
    EXPECT_TRUE(listed("RemoveRoof <col=ffffff>"));
    EXPECT_FALSE(listed("CachedUserName"));
}

// Switches that print a message are checked by its text, the silent ones by the state they flip.
TEST_F(ClientConsoleCommandsTest, ToggleCommandsAndTheirMessages) {
    EXPECT_EQ(run("toggleroof").replies, Lines{"Roofs are now all hidden"});
    EXPECT_TRUE(client.gamePreferences()->removeRoof().value());
    EXPECT_EQ(run("toggleroof").replies, Lines{"Roofs will only be removed selectively"});

    (void)run("displayfps");
    EXPECT_TRUE(preferences().displayFps().value());
    (void)run("buildinfo");
    EXPECT_TRUE(preferences().displayBuildInfo().value());
    // The flags are read beforehand and compared for a change, so the test does not depend on
    // their starting values.
    const bool renderSelf = client.scriptFlags().renderSelf;
    const bool overText = client.scriptFlags().menuMouseOverText;
    const bool antiDrag = client.scriptFlags().antiDrag;
    (void)run("renderself");
    (void)run("mouseovertext");
    (void)run("toggleantidrag");
    EXPECT_NE(client.scriptFlags().renderSelf, renderSelf);
    EXPECT_NE(client.scriptFlags().menuMouseOverText, overText);
    EXPECT_NE(client.scriptFlags().antiDrag, antiDrag);

    // Game messages of type 99, so the console prints them too.
    EXPECT_EQ(run("chattimestamp").replies, Lines{"Changing timestamp mode from NONE to SERVER"});
    EXPECT_EQ(run("chattimestamp").replies, Lines{"Changing timestamp mode from SERVER to LOCAL"});
    // The third call closes the circle NONE, SERVER, LOCAL, NONE, which leaves the mode at 0
    // again.
    EXPECT_EQ(run("chattimestamp").replies, Lines{"Changing timestamp mode from LOCAL to NONE"});
    EXPECT_EQ(client.getChatTimestampMode(), 0);

    // The scene's switch, unlisted; twice puts it back.
    ASSERT_TRUE(tarnwick::GpuModelRenderer::modelsEnabled());
    (void)run("models");
    // The switch is static and not part of this test's client, so leaving it off would carry over
    // into later tests in the same process.
    EXPECT_FALSE(tarnwick::GpuModelRenderer::modelsEnabled());
    (void)run("models");
    EXPECT_TRUE(tarnwick::GpuModelRenderer::modelsEnabled());
}

// Reloading merges. The file adds NPC 12 to group 3, and the highlight of NPC 5 in group 1, set in
// memory and absent from the file, is still there afterwards.
TEST_F(ClientConsoleCommandsTest, ReloadHighlightsReadsTheFilesOverWhatIsLoaded) {
    test::TempDir user;
    tarnwick::HighlightStore& store = client.highlightStore();
    // The user folder has to be set before the command runs, since the file is written below that
    // folder and must be found there.
    store.useUserFolder(FilePath(user.Path()));
    store.setNpcHighlight(5, 1);
    ASSERT_TRUE(test::WriteHighlightFile(user / tarnwick::HighlightStore::FolderName, "npc.hl",
                                         test::EncodeHighlightFile({{3, {"12"}}})));
    EXPECT_TRUE(run("reloadhighlights").replies.empty());
    EXPECT_TRUE(store.hasNpcHighlight(12, 3));
    EXPECT_TRUE(store.hasNpcHighlight(5, 1));
}

// The command takes four numbers or the word "default". Any other form leaves the bounds as they
// were.
TEST_F(ClientConsoleCommandsTest, ConsoleBoundsTakesFourNumbersOrDefault) {
    (void)run("consolebounds 0 0 50 50");
    // Below the drag minimum: only dragging keeps to it.
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 50, 50));
    (void)run("consolebounds 1 2 300");
    (void)run("consolebounds 1 2 300 x");
    // Three numbers, and then four with one unreadable, have both been refused, so the bounds of
    // the first command remain.
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 50, 50));
    (void)run("consolebounds 5,6,300,150");
    // Commas separate arguments just as spaces do, so "5,6,300,150" arrives as four numbers.
    EXPECT_EQ(console->Bounds(), Rect(5, 6, 300, 150));
    EXPECT_TRUE(run("consolebounds default").replies.empty());
    EXPECT_EQ(console->Bounds(), VethraClientConsole::DefaultBounds);

    console->PrintInfo("gone");
    (void)run("cls");
    EXPECT_TRUE(console->Output().empty());
    EXPECT_EQ(console->TotalText(), 0u);
    EXPECT_TRUE(console->NeedsLayout());
}

// The same text goes to three places with different line ends: LF on the clipboard, the <br> tag
// in the console, and CR LF in the exported file.
TEST_F(ClientConsoleCommandsTest, BuildInfoTakesOneLowerCaseOption) {
    // Options are compared with their case, so "Copy" is not "copy".
    EXPECT_EQ(run("buildinfo Copy").errors, Lines{"Unrecognized argument: Copy"});
    EXPECT_EQ(run("buildinfo copy now").errors,
              Lines{"Unrecognized number of arguments. Type \"? buildinfo\" for more info."});
    EXPECT_EQ(run("buildinfo copy").replies, Lines{"Build info copied to clipboard."});
    EXPECT_TRUE(clipboard.text.starts_with("Server:\n")) << clipboard.text;
    EXPECT_EQ(clipboard.text.find("<br>"), std::string::npos);
    const Lines printed = run("buildinfo print").replies;
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(printed[0].starts_with("Server:<br>"));

    const Lines exported = run("buildinfo export").replies;
    ASSERT_EQ(exported.size(), 1u);
    const std::string prefix = "Build info exported to: ";
    ASSERT_TRUE(exported[0].starts_with(prefix)) << exported[0];
    // Cuts off the 24 characters of the prefix, which leaves the path the command wrote to.
    const std::string path = exported[0].substr(prefix.size());
    EXPECT_TRUE(path.ends_with("/Vethra Valdrenn/logs/buildinfo.txt")) << path;
    EXPECT_TRUE(test::ReadFileText(path).starts_with("Server:\r\n"));
    // The export lands in the log folder and not in a folder of the test's own, so it is removed
    // here.
    std::filesystem::remove(path);
}

// Each command's refusals come first and its effect after, with the effect read from the
// preferences, the viewport, the map or the chat.
TEST_F(ClientConsoleCommandsTest, StaffCommandsCheckTheirArguments) {
    EXPECT_EQ(run("vibratepower heavy").errors.size(), 0u);  // forwarded: not staff yet
    becomeStaff();
    // With the staff commands registered the same name is handled by the client, which checks the
    // option with its case.
    EXPECT_EQ(run("vibratepower Heavy").errors,
              Lines{"Unrecognized vibrate option. Use \"light\", \"med\", or \"heavy\"."});
    EXPECT_EQ(run("vibratepower").errors,
              Lines{"Only use this command with one argument: \"light\", \"med\", or \"heavy\"."});
    EXPECT_EQ(run("vibratepower med").replies, Lines{"Vibrate option updated to: med"});
    // The words are stored as a number; "med" is 1.
    EXPECT_EQ(preferences().hapticFeedbackStrength().value(), 1);

    EXPECT_EQ(run("fpslimit").errors, Lines{"No argument provided for fpsLimit"});
    // The whole argument has to be a number: "3x" is not read as 3.
    EXPECT_EQ(run("fpslimit 3x").errors, Lines{"Unable to parse fpsLimit: 3x"});
    (void)run("fpslimit 45");
    EXPECT_EQ(preferences().fpsLimit().value(), 45);
    (void)run("fpson");
    EXPECT_TRUE(preferences().displayFps().value());
    (void)run("fpsoff");
    EXPECT_FALSE(preferences().displayFps().value());

    // Kept from before the commands, both to show that the refused ones change nothing and to work
    // out the inset of the accepted one.
    const Rect viewport = client.viewportRect();
    (void)run("safearea abc");
    (void)run("safearea 1 2");
    EXPECT_EQ(client.viewportRect(), viewport);
    (void)run("safearea 10");
    // The margin of 10 applies on all four sides: the corner moves to 10, 10 and each dimension
    // loses 2 x 10 = 20.
    EXPECT_EQ(client.viewportRect(), Rect(10, 10, viewport.width - 20, viewport.height - 20));

    const bool hidden = client.renderContext().IsUiHidden();
    (void)run("toggleui");
    EXPECT_NE(client.renderContext().IsUiHidden(), hidden);

    EXPECT_FALSE(client.worldMap().showCoordinate());
    (void)run("showcoord");
    EXPECT_TRUE(client.worldMap().showCoordinate());
    (void)run("showcoord");
    EXPECT_FALSE(client.worldMap().showCoordinate());

    // A cycle picked by the test, so that finding 77 in both clan stamps shows they were taken
    // from it.
    client.setInterfaceCycle(77);
    (void)run("setclantransmit");
    EXPECT_EQ(client.serverValues().clanStamp, 77);
    EXPECT_EQ(client.serverValues().clanChannelStamp, 77);

    (void)run("groupcrown");
    const std::shared_ptr<tarnwick::ChatMessage> crown = client.chatHistory().getMessage(1, 0);
    // The pointer is read on the next line, so a missing message has to end the test here.
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(crown->m_sender, "<img=41>TEST GROUP");
}

TEST_F(ClientConsoleCommandsTest, HiddenStaffCommandsRunAtHome) {
    becomeStaff();
    // Alternating levels, Info first.
    (void)run("debugspam");
    // Executed directly because run() would clear the line the first call left, and the two levels
    // are to be compared.
    console->ExecuteLine("debugspam", {}, -1);
    ASSERT_EQ(console->Output().size(), 2u);
    // Only the difference counts here.
    EXPECT_NE(console->Output()[0].level, console->Output()[1].level);
    EXPECT_TRUE(console->Output()[0].text.starts_with("Lorem ipsum dolor sit amet"));

    EXPECT_EQ(run("clienterror something broke").replies, Lines{"Error reported to the server"});
    EXPECT_EQ(run("perfcapture help").replies, Lines{"Successful perfcapture help command!"});
    // Reads what the help command just before left at Info level, as run() hands back replies and
    // errors only.
    EXPECT_EQ(output(ConsoleLevel::Info).size(), 4u);
    // A refused start prints an empty reply.
    EXPECT_EQ(run("perfcapture start -5").replies, Lines{""});

    (void)run("harderror");
    EXPECT_TRUE(client.hardErrorRaised());

    // Nothing to open without a platform overlay; the timer ends by itself.
    const std::size_t timers = client.timers().Count();
    (void)run("steamshop");
    // One more timer at most is accepted, since the command may have started one that has not
    // ended yet.
    EXPECT_LE(client.timers().Count(), timers + 1);

    EXPECT_FALSE(console->IsOpen());
    (void)run("toggleconsole");
    EXPECT_TRUE(console->IsOpen());
}

}  // namespace
}  // namespace mrth::consoletest
