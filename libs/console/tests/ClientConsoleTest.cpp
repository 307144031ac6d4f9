// The client console in the client: its place in the input queue and its
// history file, the keys of the input line, the character filter, the
// command registry with its staff commands and "?" guide, and where lines
// it does not know go in each game state.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ClientConsoleTestSupport.h"
#include "console/client/ClientConsoleCommands.h"
#include "platform/FileLocations.h"

namespace mrth::consoletest {
namespace {

using tarnwick::Client;

// Reads in binary so that line ends and bytes such as A3 come back unchanged. A file that cannot
// be opened gives an empty string, so a missing file shows up as a failed comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Initialising the client loads the history, so the folder and file must exist before it.
TEST_F(ClientConsoleTest, InitPutsTheListenerFirstAndLoadsTheHistory) {
    const std::string folder(GetProductDataFolder().View());
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the two lines are written out
    // before they are loaded.
    std::ofstream(folder + "/commandhistory.txt", std::ios::binary) << "older\nold\n";
    client.init(input);
    EXPECT_EQ(console->History().Entries(), (std::vector<std::string>{"older", "old"}));

    // Through the queue: the console sees the keys before anyone else.
    tarnwick::input::InputEventQueue& queue = client.inputQueue();
    (void)queue.keyPressed(Keys::KeyAlt, 0);
    (void)queue.keyTyped(Keys::Backquote, 0);
    (void)queue.keyReleased(Keys::KeyAlt, 0);
    (void)queue.keyTyped('?', 0);
    (void)queue.keyPressed(Keys::KeyEnter, 0);
    (void)queue.dispatchPending();
    // The keys have opened the console, typed "?" and pressed Enter. Enter queues the line and
    // leaves running it to Update.
    EXPECT_TRUE(console->IsOpen());
    EXPECT_EQ(console->Queue().size(), 1u);
    // The text comes in as UTF-8, where the pound sign is the two bytes C2 A3. The console keeps
    // one byte per character, so the history file below holds A3 alone.
    client.runConsoleCommand("kept \xC2\xA3");
    console->Update();
    console->Update();
    // New lines follow the loaded ones, oldest first.
    EXPECT_EQ(ReadFile(folder + "/commandhistory.txt"), "older\nold\n?\nkept \xA3\n");
    EXPECT_EQ(output(ConsoleLevel::Reply).front(), "== Cheat commands ==");
}

// The listener answers true for a key it takes and false for one it leaves to the game. A closed
// console leaves the backquote alone; only together with Alt does it open or close the console.
TEST_F(ClientConsoleTest, AltWithTheBackquoteTogglesAndALoneBackquoteIsTyped) {
    EXPECT_FALSE(keys().keyTyped(Keys::Backquote, 0));
    toggle();
    EXPECT_TRUE(console->IsOpen());
    EXPECT_TRUE(console->IsFocused());
    EXPECT_TRUE(console->InputLine().IsCaretVisible());
    EXPECT_TRUE(keys().keyTyped(Keys::Backquote, 0));
    EXPECT_EQ(console->InputLine().Text(), "`");
    // The banner, once.
    EXPECT_EQ(output(ConsoleLevel::Info),
              (std::vector<std::string>{"* Vethra Valdrenn Debug Console",
                                        "* Enter <col=FFFFFF>?</col> for the usage guide.", " "}));
    toggle();
    EXPECT_FALSE(console->IsOpen());
    EXPECT_FALSE(console->IsFocused());
    // A closed console has no focus, so even Enter goes to the game.
    EXPECT_FALSE(press(Keys::KeyEnter));
    toggle();
    // Still the three banner lines: opening a second time adds none.
    EXPECT_EQ(output(ConsoleLevel::Info).size(), 3u);
}

// Open and focused are separate states. Escape drops the focus only, so the output stays in view
// while the keys go to the game.
TEST_F(ClientConsoleTest, EscapeGivesTheKeyboardBackAndKeepsTheConsoleOpen) {
    toggle();
    EXPECT_TRUE(press(Keys::KeyEscape));
    EXPECT_TRUE(console->IsOpen());
    EXPECT_FALSE(console->IsFocused());
    EXPECT_FALSE(console->InputLine().IsCaretVisible());
    EXPECT_FALSE(keys().keyTyped('a', 0));
    EXPECT_FALSE(press(Keys::KeyLeft));
    EXPECT_EQ(console->InputLine().Text(), "");
    // Modifiers are followed but never taken.
    EXPECT_FALSE(keys().keyPressed(Keys::KeyCtrl, 0));
    // The listener returned false for Ctrl and still noted it. Without that, the modifier state
    // would be wrong when the console gets its focus back.
    EXPECT_TRUE(keys().isCtrlHeld());
    EXPECT_FALSE(keys().keyReleased(Keys::KeyCtrl, 0));
    EXPECT_FALSE(keys().isCtrlHeld());
}

// The filter works on the text, not on the key: a refused character is still taken from the game.
TEST_F(ClientConsoleTest, TypesOnlyTheCharactersTheLineKeeps) {
    toggle();
    // Tab, 128, e acute and the euro sign go; the pound sign stays; 129 to
    // 159 become '?'.
    for (const std::uint16_t unit : {std::uint16_t{9}, std::uint16_t{128}, std::uint16_t{233},
                                     std::uint16_t{0x20AC}, std::uint16_t{163},
                                     std::uint16_t{133}, std::uint16_t{'z'}})
        EXPECT_TRUE(keys().keyTyped(unit, 0));
    // Of the seven units typed three leave a trace: 163 as the byte A3, 133 as "?" and the z.
    EXPECT_EQ(console->InputLine().Text(), "\xA3?z");
}

// Follows one line through word movement, selection, cut, paste and word deletion, each step
// starting from what the one before left.
TEST_F(ClientConsoleTest, EditsSelectsAndUsesTheClipboard) {
    toggle();
    type("give coins");
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyLeft));
    // The cursor goes from the end at 11 back to the start of the last word, behind the five
    // characters of "give ".
    EXPECT_EQ(console->InputLine().Cursor(), 5);
    // Shift extends the selection from position 5 to the end, which is the word the copy and the
    // cut then take.
    EXPECT_TRUE(pressWith(Keys::KeyShift, Keys::KeyEnd));
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyC));
    EXPECT_EQ(clipboard.text, "coins");
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyX));
    EXPECT_EQ(console->InputLine().Text(), "give ");
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyV));
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyV));
    EXPECT_EQ(console->InputLine().Text(), "give coinscoins");
    // The two pasted copies have no space between them, so they count as one word and go together.
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyBackspace));
    EXPECT_EQ(console->InputLine().Text(), "give ");
    // Without Ctrl the letter keys are taken and only typed.
    EXPECT_TRUE(press(Keys::KeyA));
    // With everything selected the next typed character replaces the line, hence the lone x.
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyA));
    type("x");
    EXPECT_EQ(console->InputLine().Text(), "x");
    // Removes the x, because Ctrl+C copies the output only when the line is empty.
    EXPECT_TRUE(press(Keys::KeyBackspace));

    // On an empty line Ctrl+C copies the whole output.
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyC));
    // The copy is plain text: the colour tag around "?" is gone, and each line ends in LF, the
    // last one too.
    EXPECT_EQ(clipboard.text,
              "* Vethra Valdrenn Debug Console\n* Enter ? for the usage guide.\n \n");
    // Keys the console does not bind reach the game.
    EXPECT_FALSE(press(ConsoleInputListener::KeyPageDown + 1));
}

TEST_F(ClientConsoleTest, EnterQueuesAndTheArrowsBrowseTheHistory) {
    toggle();
    EXPECT_TRUE(press(Keys::KeyEnter));
    // Enter on an empty line is taken but queues nothing.
    EXPECT_TRUE(console->Queue().empty());
    for (const char* line : {"getvar 5", "tele 1,2,3"}) {
        type(line);
        EXPECT_TRUE(press(Keys::KeyEnter));
        EXPECT_EQ(console->InputLine().Text(), "");
        console->Update();
    }
    type("ge");
    // The typed text acts as a prefix: "tele 1,2,3" is newer, but only "getvar 5" starts with
    // "ge". Down then brings back the unfinished text.
    EXPECT_TRUE(press(Keys::KeyUp));
    EXPECT_EQ(console->InputLine().Text(), "getvar 5");
    EXPECT_TRUE(press(Keys::KeyDown));
    EXPECT_EQ(console->InputLine().Text(), "ge");

    // Page keys move the output by the rows in view.
    for (int i = 0; i < 40; ++i) console->PrintInfo("%d", i);
    const std::int32_t rows = console->VisibleRows();
    // With no rows in view the page steps below would be zero and prove nothing.
    ASSERT_GT(rows, 0);
    EXPECT_TRUE(press(Keys::KeyPageUp));
    // The scroll position counts rows up from the newest output, so 0 is the bottom and the total
    // less the rows in view is the top.
    EXPECT_EQ(console->Scroll(), rows);
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyPageUp));
    EXPECT_EQ(console->Scroll(), console->TotalRows() - rows);
    EXPECT_TRUE(press(Keys::KeyPageDown));
    // One page down from the top. With 42 rows in all and 10 in view that is 32 and then 22. The
    // sum holds only while the output fills at least two views.
    EXPECT_EQ(console->Scroll(), console->TotalRows() - 2 * rows);
    EXPECT_TRUE(pressWith(Keys::KeyCtrl, Keys::KeyPageDown));
    EXPECT_EQ(console->Scroll(), 0);
}

// The 16 names a player without staff rights gets from "?", in byte order. A new listed command
// has to be added at its sorted place. The staff test also counts from here: 16 + 17 + 13 = 46
// names.
const std::vector<std::string> ConsoleGroup = {
    "?",          "buildinfo",        "chattimestamp",    "cls",           "consolebounds",
    "displayfps", "mouseovertext",    "prefs",            "redrawminimap", "reloadhighlights",
    "renderself", "setwindowsize",    "setwindowtopmost", "toggleantidrag", "toggleroof",
    "uiquality"};

// Follows the table through a rise to level 2 and a fall to level 1. Both times the change shows
// only after a new game state is entered.
TEST_F(ClientConsoleTest, StaffCommandsComeWithAStaffLevelAboveOne) {
    EXPECT_EQ(helpNames(), ConsoleGroup);
    // The scene's switches are there, unlisted; the staff's hidden ones not.
    for (const char* name : {"models", "ground", "suspend"})
        EXPECT_NE(console->Commands().Find(name), nullptr) << name;
    // The find is null and not merely unlisted: before the staff rebuild the hidden staff commands
    // are not in the table at all.
    EXPECT_EQ(console->Commands().Find("perfcapture"), nullptr);
    Client::AccountFields account = client.account();
    account.rightsLevel = 2;
    client.setAccountFields(account);
    // The level is already 2, yet the list is the old one until the next line enters a state.
    EXPECT_EQ(helpNames(), ConsoleGroup);
    enter(Client::GameStateTitleScreen);
    const std::vector<std::string> names = helpNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The console's, the game server's and the staff's client commands.
    EXPECT_EQ(names.size(), ConsoleGroup.size() + 17 + 13);
    for (const char* name :
         {"tele", "fpson", "safearea", "perfcapture", "clienterror", "showcoord"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Listed with the server's, run at home.
    for (const char* name : {"perfcapture", "clienterror", "debugspam", "toggleconsole"})
        EXPECT_NE(console->Commands().Find(name), nullptr) << name;
    // Hidden means that the command runs but is left out of the list.
    EXPECT_EQ(std::find(names.begin(), names.end(), "debugspam"), names.end());
    // They stay until a rebuild after a login without staff rights.
    account.rightsLevel = 1;
    client.setAccountFields(account);
    enter(Client::GameStateInGame);
    EXPECT_EQ(helpNames(), ConsoleGroup);
    // The rebuild must keep the fallback, or unknown lines would no longer reach the server.
    EXPECT_TRUE(console->HasFallback());
}

// Help entries and commands are kept apart: an entry is listed without any handler, and a hidden
// command runs without being listed.
TEST_F(ClientConsoleTest, TheGuideListsHelpEntriesInByteOrderWithoutHiddenNames) {
    ConsoleCommandRegistry& registry = console->Registry();
    registry.AddHelpEntry("zebra", "zebra <lt>n<gt>", "Counts stripes");
    // Upper case sorts before lower case in byte order, so "Zoo" comes ahead of "buildinfo" and
    // "zebra" ends the list.
    registry.AddHelpEntry("Zoo", "", "");
    // A repeated name is ignored, so the texts of the first entry are the ones printed below.
    registry.AddHelpEntry("zebra", "other", "other");
    registry.RegisterHiddenCommand("secret", [] {});
    console->ExecuteLine("?", {}, -1);
    EXPECT_EQ(output(ConsoleLevel::Info),
              std::vector<std::string>{
                  "?, Zoo, buildinfo, chattimestamp, cls, consolebounds, displayfps, "
                  "mouseovertext, prefs, redrawminimap, reloadhighlights, renderself, "
                  "setwindowsize, "
                  "setwindowtopmost, toggleantidrag, toggleroof, uiquality, zebra"});
    EXPECT_EQ(output(ConsoleLevel::Reply),
              (std::vector<std::string>{
                  "== Cheat commands ==", " ",
                  "<col=ffa0ff>? <lt>command<gt></col> : get usage and description of a command.",
                  "<col=ffa0ff>~<lt>debugprocname<gt></col> : run a named debugproc.",
                  "<col=ffa0ff>cls</col> : clear the output window.", " "}));

    console->ClearOutput();
    // The first texts stay; a name without texts prints nothing; nor does an
    // unknown one.
    console->ExecuteLine("? zebra", {}, -1);
    console->ExecuteLine("? Zoo", {}, -1);
    console->ExecuteLine("? secret", {}, -1);
    EXPECT_EQ(output(ConsoleLevel::Reply),
              (std::vector<std::string>{"zebra <lt>n<gt>", "Counts stripes"}));
    // Counts the output of all levels, so the two silent queries left no error either.
    EXPECT_EQ(console->Output().size(), 2u);
}

// Handler form that gets the console and no arguments.
void CountOne(VethraClientConsole& console) {
    console.PrintInfo("console");
}
// Handler form that gets the console and the split arguments.
void CountArguments(VethraClientConsole& console, const NamedFunctionMap::Arguments& arguments) {
    console.PrintInfo("%d arguments", static_cast<int>(arguments.size()));
}
// A plain function has no place for captured state, so its calls are counted in a global.
int g_plainCalls = 0;
void CountPlain() {
    ++g_plainCalls;
}

// The registry accepts a client member function, console functions with and without arguments, a
// plain function and closures. Forms that take no arguments ignore those typed after the name.
TEST_F(ClientConsoleTest, AdaptsTheFiveHandlerForms) {
    ConsoleCommandRegistry& registry = console->Registry();
    registry.RegisterCommand("member", "", "", &Client::resetActivityTime);
    registry.RegisterCommand("withargs", "", "", &CountArguments);
    registry.RegisterCommand("console", "", "", &CountOne);
    registry.RegisterCommand("plain", "", "", &CountPlain);
    // The closures hold this counter by reference while the registry keeps them, so they must not
    // be run after the test body ends.
    int closureCalls = 0;
    registry.RegisterCommand("closure", "", "", [&closureCalls](const auto& arguments) {
        closureCalls += static_cast<int>(arguments.size());
    });
    registry.RegisterHiddenCommand("bare", [&closureCalls] { ++closureCalls; });
    // A value the reset is not expected to leave, so that any change shows the member function ran
    // on this client.
    client.setLastActivityMs(-1);
    // Set here because the global keeps its count when the test is repeated in one process.
    g_plainCalls = 0;
    for (const char* line : {"member 1", "withargs a,b c", "console x", "plain x y", "closure a b",
                             "bare 1 2 3"})
        console->ExecuteLine(line, {}, -1);
    EXPECT_NE(client.lastActivityMs(), -1);
    // "a,b c" splits at the comma and at the space into three arguments.
    EXPECT_EQ(output(ConsoleLevel::Info), (std::vector<std::string>{"3 arguments", "console"}));
    EXPECT_EQ(g_plainCalls, 1);
    // The closure adds its two arguments and the bare one adds 1 whatever it is given: 2 + 1 = 3.
    EXPECT_EQ(closureCalls, 3);

    // A second registration replaces the handler, not the help.
    registry.RegisterCommand("?", "x", "y", &CountPlain);
    console->ExecuteLine("?", {}, -1);
    // The count goes from 1 to 2, which shows that "?" now runs the plain function.
    EXPECT_EQ(g_plainCalls, 2);
    EXPECT_EQ(registry.FindHelp("?")->usage, "[<lt>command<gt>]");
}

// Outside the game an unknown line is dropped without a packet or an error. In the game it travels
// as typed, provided it fits.
TEST_F(ClientConsoleTest, UnknownLinesGoToTheServerInGameOnly) {
    enter(Client::GameStateTitleScreen);
    console->QueueLine("getcoord");
    console->Update();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                             [](const std::string& entry) { return entry.starts_with("packet"); }));
    EXPECT_TRUE(output(ConsoleLevel::Error).empty());

    enter(Client::GameStateInGame);
    console->QueueLine("tele 1,50,50");
    console->Update();
    // The body is the twelve characters of the line followed by a closing 0.
    EXPECT_EQ(log, std::vector<std::string>{"packet 41: 116 101 108 101 32 49 44 53 48 44 53 48 0"});
    // Emptied so that the size checks below count only the long lines.
    log.clear();

    // 254 bytes fit the packet's length byte; 255 do not.
    console->QueueLine("say " + std::string(250, 'a'));
    console->Update();
    EXPECT_EQ(log.size(), 1u);
    // "say " and 251 more make 255 bytes, and 256 with the closing 0, one more than a length byte
    // can hold. Each A3 is a single byte here.
    console->QueueLine("say " + std::string(251, '\xA3'));
    console->Update();
    // Still the one packet from before: the long line was refused whole, not cut and sent.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(output(ConsoleLevel::Error),
              std::vector<std::string>{"Command too long to send to the server"});
}

// Text from outside must not be used as a format. The "%" signs in both the game message and the
// script line come out as they went in.
TEST_F(ClientConsoleTest, PrintsGameMessagesAndScriptLinesAsPlainText) {
    client.addMessage(99, "", "50% <col=ff0000>done</col> \xC2\xA3");
    // A message of another type than 99 leaves nothing in the console, which is why one reply is
    // expected below.
    client.addMessage(0, "", "not for the console");
    console->print(1, "%s%n");
    EXPECT_EQ(output(ConsoleLevel::Reply),
              std::vector<std::string>{"50% <col=ff0000>done</col> \xA3"});
    EXPECT_EQ(output(ConsoleLevel::Info), std::vector<std::string>{"%s%n"});
}

}  // namespace
}  // namespace mrth::consoletest
