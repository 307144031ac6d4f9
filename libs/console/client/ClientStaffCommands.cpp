// The staff commands, registered after a login with a staff level above 1:
// the help entries of the commands the game server runs, the listed
// commands that run in the client and the hidden ones.
#include <csignal>
#include <string>

#include "console/PerfCapture.h"
#include "console/client/ClientConsoleCommands.h"
#include "console/client/ConsoleCommandRegistry.h"
#include "console/client/VethraClientConsole.h"
#include "core/CallStackCapture.h"
#include "core/Cp1252.h"
#include "platform/AppContext.h"
#include "platform/PlatformServices.h"
#include "platform/SteamBridge.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/world/ChatHistory.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "web/ClientPreferences.h"
#include "web/ErrorReporter.h"
#include "web/ReportClientError.h"

namespace mrth {
namespace {

using Arguments = NamedFunctionMap::Arguments;
using tarnwick::Client;
using tarnwick::Notify;

// A row of the table below. The pointers refer to string literals, which live as long as the
// program, so rows can be passed on without copying their text.
struct HelpText {
    const char* name;
    const char* usage;
    const char* help;
};

// Run by the game server: typed at the console they are forwarded whole.
constexpr HelpText ServerCommands[] = {
    {"give", "<lt>item<gt> <lt>amount<gt>", "Adds the items(s) to your inventory"},
    {"givemany", "<lt>item<gt>", "Adds up to 1000 of the item to your inventory"},
    {"givecrap", "", "Fills your inventory with random items"},
    {"setstat", "<lt>skill<gt> <lt>level<gt>", "Sets the skill to specified level"},
    {"advancestat", "<lt>skill<gt> <lt>level<gt>",
     "Advances skill to specified level, generates level up message etc."},
    {"getvar", "<lt>variable<gt>", "Displays value of specified variable"},
    {"setvar", "<lt>variable<gt> <lt>value<gt>", "Sets variable to specified value"},
    {"tele", "x,xx,xx[,xx,xx]",
     "Teleports you to the coordinate. In order, the parts are level, horizontal map square, "
     "vertical map square, horizontal tile, vertical tile."},
    {"getcoord", "", "Displays current coordinate"},
    {"reboot", "", "Reboots the game world, applying packed changes"},
    {"slowreboot", "", "Reboots the game world, with a timer"},
    {"setvis", "<lt>value<gt>", "Set character visibility to value. 0 = visible, 2 = hidden"},
    {"idkit", "", "Set character base look. Log out and in to trigger."},
    {"logout", "", "Log out of this game world."},
    {"hop", "<lt>world<gt>", "Attempt to hop to the specified game world."},
    {"perfcapture", "op",
     "do a performance capture related operation. Call perfcapture help to get full helper "
     "list."},
    {"clienterror", "[message]", "send a client error up to the server."},
};

constexpr const char* FillerText =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
    "ut labore et dolore magna aliqua.Ut enim ad minim veniam, quis nostrud exercitation ullamco "
    "laboris nisi ut aliquip ex ea commodo consequat.Duis aute irure dolor in reprehenderit in "
    "voluptate velit esse cillum dolore eu fugiat nulla pariatur.Excepteur sint occaecat "
    "cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum.";

// The store page the platform overlay shows, signed in with a one-time token.
constexpr const char* SteamShopPage = "store/valdrenn/keys";
// The wait for the token runs every 50 ms, at most 20 times a second. The timer counts no attempts
// itself; the limit below is handed to the platform's sign-in when it begins.
constexpr std::uint64_t SteamShopPollMs = 50;
constexpr std::int32_t SteamShopSignInKind = 0;
constexpr std::int32_t SteamShopAttemptLimit = 10;

constexpr std::uint32_t ClientErrorSkippedFrames = 2;
// Both the size of the array in ReportTestError and the most frames the capture may write there,
// so the two cannot drift apart.
constexpr std::uint32_t ClientErrorFrames = 100;

constexpr std::int32_t GroupCrownIcon = 41;
constexpr std::int32_t HardGroupCrownIcon = 42;
constexpr std::int32_t GroupChatType = 1;

// Sets the given state rather than flipping it, so "fpson" typed twice leaves the display on. The
// displayfps command, on the same preference, is the one that toggles.
void SetDisplayFps(Client& client, bool shown) {
    if (tarnwick::ClientPreferences* const preferences = client.clientPreferences())
        (void)preferences->displayFps().set(shown, Notify::Yes);
}

// Reads the first argument only. A missing one and one that is not a number each get their own
// error, and in both cases the stored limit stays as it was; a successful change prints nothing.
void SetFpsLimit(VethraClientConsole& console, const Arguments& arguments) {
    if (arguments.empty()) {
        console.PrintError("No argument provided for fpsLimit");
        return;
    }
    std::int32_t limit = 0;
    if (!ParseCommandNumber(arguments.front(), limit)) {
        console.PrintError("Unable to parse fpsLimit: %s", arguments.front().c_str());
        return;
    }
    if (tarnwick::ClientPreferences* const preferences = console.GetClient().clientPreferences())
        (void)preferences->fpsLimit().set(limit, Notify::Yes);
}

// Exactly one word is expected, and it is matched as typed: "Heavy" is refused. The words map to
// 0, 1 and 2, and an unknown one returns before the preference is touched.
void SetVibratePower(VethraClientConsole& console, const Arguments& arguments) {
    if (arguments.size() != 1) {
        console.PrintError(
            "Only use this command with one argument: \"light\", \"med\", or \"heavy\".");
        return;
    }
    const std::string& option = arguments.front();
    std::int32_t strength = 0;
    if (option == "light") {
        strength = 0;
    } else if (option == "med") {
        strength = 1;
    } else if (option == "heavy") {
        strength = 2;
    } else {
        console.PrintError("Unrecognized vibrate option. Use \"light\", \"med\", or \"heavy\".");
        return;
    }
    if (tarnwick::ClientPreferences* const preferences = console.GetClient().clientPreferences())
        (void)preferences->hapticFeedbackStrength().set(strength, Notify::Yes);
    console.PrintReply("Vibrate option updated to: %s", option.c_str());
}

// One number serves all four edges: "safearea 40" insets each of them by 40. Anything other than a
// single number is ignored without a message.
void SetSafeArea(VethraClientConsole& console, const Arguments& arguments) {
    std::int32_t inset = 0;
    if (arguments.size() != 1 || !ParseCommandNumber(arguments.front(), inset)) return;
    Client& client = console.GetClient();
    (void)client.setViewportInsets(inset, inset, inset, inset);
    // Comes after the insets are stored, so that the resize can take the new ones into account.
    client.resizeRootInterface(false, false);
}

// The icon's tag is put in front of the sender's name and not of the text, so the crown stands
// before the name in the chat line.
void AddCrownMessage(Client& client, std::int32_t icon, const char* sender, const char* text) {
    client.addMessage(GroupChatType, tarnwick::ChatHistory::imgTag(icon) + sender, text);
}

// Once the platform has a sign-in token (at once without a platform), the
// store page opens in its overlay; the stand-in has none, so nothing opens.
void OpenSteamShop(VethraClientConsole& console) {
    const std::shared_ptr<AppContext> context = console.GetClient().getAppContext();
    PlatformServices* const services = context->getPlatformServices();
    // Without platform services there is no sign-in to wait for, so no timer is added.
    if (services == nullptr) return;
    services->beginSignIn(SteamShopSignInKind, SteamShopAttemptLimit);
    // The timer keeps a plain pointer, which does not hold the context alive as the shared pointer
    // above does for this call. The context therefore has to outlive the timer.
    AppContext* const owner = context.get();
    console.GetClient().timers().Add(
        [owner] {
            // Looked up each time: the services may be made again meanwhile.
            PlatformServices* const current = owner->getPlatformServices();
            // Returning false ends the timer. Here the services went away during the wait, so the
            // page is given up.
            if (current == nullptr) return false;
            // Each run first moves the sign-in on and then reads its state; without this call the
            // timer would only watch.
            current->updateSignIn();
            // The states are compared by order: those below the token-ready one keep the timer
            // going, and that one or a later one ends the wait.
            if (current->getSignInState() < SignInStateTokenReady) return true;
            const SteamBridgeSlot& bridge = owner->steamBridgeSlot();
            // The order of the tests matters: the slot may be empty, so it is checked before it is
            // used, and the bridge is asked for its Steam interface only once it is initialised.
            const bool overlay =
                bridge && bridge->isInitialised() && bridge->steam().IsOverlayEnabled();
            if (overlay) (void)current->openMembershipPage(0, SteamShopPage);
            // The timer ends here whether or not the overlay was available, so one command opens
            // the page at most once.
            return false;
        },
        SteamShopPollMs);
}

void PrintFiller(VethraClientConsole& console) {
    // One counter for the process: the levels alternate across consoles.
    static std::uint32_t s_calls = 0;
    // The count is read before it goes up: the first call sees 0 and prints at the info level, the
    // second sees 1 and prints as a reply. Wrapping from the largest odd value to 0 keeps the
    // alternation.
    console.AddOutputLine(FillerText,
                          s_calls++ % 2 == 0 ? ConsoleLevel::Info : ConsoleLevel::Reply);
}

[[noreturn]] void Crash() {
    // A fault the crash handler reports, as any crash would be.
    std::raise(SIGSEGV);
    // Reached if a handler for the signal returns. The function is declared as never returning, so
    // it must not run off its end.
    std::abort();
}

void RunPerfCapture(VethraClientConsole& console, const Arguments& arguments) {
    // The console is passed as the capture's host, which supplies its timers, clocks and figures.
    // A capture goes on after this command has returned, so the console has to stay alive or be
    // forgotten by it first.
    const std::string reply = PerfCapture::getInstance().command(arguments, console);
    console.AddOutputLine(reply, ConsoleLevel::Reply);
}

void ReportTestError(VethraClientConsole& console, const Arguments& arguments) {
    void* frames[ClientErrorFrames] = {};
    // Returns how many frames were really written, which may be far fewer than the array holds.
    // Only that many are passed to the report, so the null entries behind them stay out.
    const std::uint16_t captured =
        CaptureStackBackTrace(ClientErrorSkippedFrames, ClientErrorFrames, frames);
    std::string text = "ClientError command invoked";
    // Only the first argument joins the text: "clienterror boom" reports "ClientError command
    // invoked: boom". It is converted first because typed text is code page 1252.
    if (!arguments.empty()) {
        std::string message;
        (void)Cp1252ToUtf8(arguments.front(), message);
        text += ": " + message;
    }
    ReportClientError(console.GetClient().errorReporter(), text, {frames, captured});
    console.PrintReply("Error reported to the server");
}

}  // namespace

void RegisterStaffCommands(ConsoleCommandRegistry& registry) {
    // The lambdas below copy this pointer and the console's, not the registry, so both objects
    // have to outlive the commands registered here.
    Client* const client = &registry.Client();
    VethraClientConsole* const console = &registry.Console();
    // These rows add help only. No function is attached, which is why a handler for one of these
    // names has to be registered separately.
    for (const HelpText& command : ServerCommands)
        registry.AddHelpEntry(command.name, command.usage, command.help);

    registry.RegisterCommand("fpson", "", "Turns on display of FPS",
                             [client] { SetDisplayFps(*client, true); });
    registry.RegisterCommand("fpsoff", "", "Turns off display of FPS",
                             [client] { SetDisplayFps(*client, false); });
    registry.RegisterCommand("fpslimit", "", "Limits maximum FPS", &SetFpsLimit);
    // Flips a state of the render context itself, not a preference, so no setting changes.
    registry.RegisterCommand("toggleui", "", "", [client] {
        tarnwick::SoftwareRenderContext& context = client->renderContext();
        context.SetUiHidden(!context.IsUiHidden());
    });
    // Uses the connection only if one exists and does not make one just to close it; before that
    // the command does nothing.
    registry.RegisterCommand("clientdrop", "", "", [client] {
        // As if the connection had been lost.
        if (tarnwick::ServerConnection* const connection = client->connectionIfMade())
            connection->close();
    });
    registry.RegisterCommand("setclantransmit", "", "", [client] {
        tarnwick::ServerValueState& values = client->serverValues();
        values.clanChannelStamp = client->loggedInCycle();
        values.clanStamp = client->loggedInCycle();
    });
    registry.RegisterCommand("showcoord", "", "", [client] {
        tarnwick::WorldMap& worldMap = client->worldMap();
        worldMap.setShowCoordinate(!worldMap.showCoordinate());
    });
    registry.RegisterCommand("harderror", "", "", [client] { client->raiseHardError(); });
    registry.RegisterCommand("steamshop", "", "", &OpenSteamShop);
    registry.RegisterCommand("groupcrown", "", "Test Chat with Group ChatCrown", [client] {
        AddCrownMessage(*client, GroupCrownIcon, "TEST GROUP", "Group ChatCrown Test");
    });
    registry.RegisterCommand("hardgroupcrown", "", "Test Chat with Group ChatCrown", [client] {
        AddCrownMessage(*client, HardGroupCrownIcon, "TEST HARDGROUP",
                        "Hardcore Group ChatCrown Test");
    });
    registry.RegisterCommand(
        "vibratepower", "vibratepower <lt>option<gt>",
        "Sets vibration strength. Accepts one of \"light\", \"med\", or \"heavy\" as argument.",
        &SetVibratePower);
    registry.RegisterCommand(
        "safearea", "",
        "Sets a safe area of N pixels on each edge of the screen (to simulate notches)",
        &SetSafeArea);

    registry.RegisterHiddenCommand("debugspam", &PrintFiller);
    registry.RegisterHiddenCommand("asserttest", [] {});
    registry.RegisterHiddenCommand("crashtest", &Crash);
    registry.RegisterHiddenCommand("toggleconsole", [console] { console->Toggle(); });
    // This and clienterror run in the client although their help stands in the server table above.
    // Registering them as hidden attaches the function without giving a second usage and help
    // text.
    registry.RegisterHiddenCommand("perfcapture", &RunPerfCapture);
    registry.RegisterHiddenCommand("clienterror", &ReportTestError);
}

}  // namespace mrth
