// The commands every player's console has, with the "?" guide, and the
// scene's switches that the console carries without listing them.
#include "console/client/ClientConsoleCommands.h"

#include <array>
#include <string>

#include "console/ConsoleClipboard.h"
#include "console/ConsoleText.h"
#include "console/client/ConsoleCommandRegistry.h"
#include "console/client/VethraClientConsole.h"
#include "core/Cp1252.h"
#include "core/StringUtils.h"
#include "core/TextRoutines.h"
#include "platform/AppContext.h"
#include "platform/BuildInfo.h"
#include "platform/FileError.h"
#include "platform/UserFiles.h"
#include "tarnwick/morvith3/scene/SceneConsoleToggles.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"

namespace mrth {
namespace {

using Arguments = NamedFunctionMap::Arguments;
using tarnwick::Client;
using tarnwick::Notify;
using tarnwick::Preference;

// The colour of the values in preference texts.
constexpr std::uint32_t PreferenceValueColour = 0xFFFFFF;
// Both names are relative to the user files folder, so an export lands in logs/buildinfo.txt below
// it. ExportBuildInfo joins them.
constexpr const char* BuildInfoFolder = "logs";
constexpr const char* BuildInfoFile = "buildinfo.txt";
// Indexed by the client's chat timestamp mode, so the order has to match the mode numbers: 0 is
// NONE, 1 is SERVER, 2 is LOCAL. The size of this array is also the length of the cycle in
// CycleChatTimestamps.
constexpr std::array<const char*, 3> TimestampModeNames = {"NONE", "SERVER", "LOCAL"};

// Every "<br>" a line end, as a file or the clipboard holds the text.
std::string WithNewLines(std::string_view text) {
    constexpr std::string_view Break = "<br>";
    std::string lines;
    // The view loses its front with each break found, so each search starts just after the last
    // one. "a<br>b" gives "a", a line end, then "b"; a break at the very end leaves a closing line
    // end.
    for (std::size_t at = text.find(Break); at != std::string_view::npos; at = text.find(Break)) {
        lines.append(text.substr(0, at));
        lines += '\n';
        text.remove_prefix(at + Break.size());
    }
    // What is left after the last break, or the whole text when it holds none.
    lines.append(text);
    return lines;
}

void ClearScreen(VethraClientConsole& console) {
    console.ClearOutput();
    console.RequestLayout();
}

// "default" as the first argument wins, whatever follows it. Otherwise the first four arguments
// have to be numbers and further ones are ignored; with fewer than four the command does nothing
// and prints nothing.
void SetConsoleBounds(VethraClientConsole& console, const Arguments& arguments) {
    if (!arguments.empty() && arguments.front() == "default") {
        console.SetBounds(VethraClientConsole::DefaultBounds);
        return;
    }
    if (arguments.size() < 4) return;
    // All four are parsed before the bounds are touched, so "10 20 300 x" leaves the console where
    // it was rather than half moved.
    std::array<std::int32_t, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!ParseCommandNumber(arguments[i], values[i])) return;
    console.SetBounds({values[0], values[1], values[2], values[3]});
}

void ToggleRoof(VethraClientConsole& console) {
    tarnwick::GamePreferences* const preferences = console.GetClient().gamePreferences();
    if (preferences == nullptr) return;
    // The value to be stored, not the current one: the preference and the reply below both use it,
    // so the text describes the state after the toggle.
    const bool hidden = !preferences->removeRoof().value();
    (void)preferences->removeRoof().set(hidden, Notify::Yes);
    console.PrintReply(
        "%s", hidden ? "Roofs are now all hidden" : "Roofs will only be removed selectively");
}

void CycleChatTimestamps(VethraClientConsole& console) {
    Client& client = console.GetClient();
    const std::int32_t mode = client.getChatTimestampMode();
    // The mode indexes the names below, so one outside 0 to 2 ends the command before it can read
    // past the array. Nothing is changed or printed then.
    if (mode < 0 || mode >= static_cast<std::int32_t>(TimestampModeNames.size())) return;
    // The remainder closes the cycle: SERVER (1) goes to 2, LOCAL, and LOCAL (2) goes to 3 % 3 =
    // 0, NONE. It also keeps the second name lookup in range.
    const std::int32_t next = (mode + 1) % static_cast<std::int32_t>(TimestampModeNames.size());
    client.setChatTimestampMode(next);
    client.addMessage(Client::ConsoleChatType, "",
                      MakeFormatted("Changing timestamp mode from %s to %s",
                                    TimestampModeNames[static_cast<std::size_t>(mode)],
                                    TimestampModeNames[static_cast<std::size_t>(next)]));
}

void ToggleFps(VethraClientConsole& console) {
    if (tarnwick::ClientPreferences* const preferences = console.GetClient().clientPreferences())
        (void)preferences->displayFps().set(!preferences->displayFps().value(), Notify::Yes);
}

// Only a single argument sets the quality. With none, or with two or more, the command falls
// through to the last line and prints the current value.
void SetUiQuality(VethraClientConsole& console, const Arguments& arguments) {
    tarnwick::ClientPreferences* const preferences = console.GetClient().clientPreferences();
    if (preferences == nullptr) return;
    if (arguments.size() == 1) {
        std::int32_t quality = 0;
        // The parse result has to be tested first: quality starts at 0, which is itself a valid
        // choice, so a text such as "high" would otherwise pass the range check and set the lowest
        // quality.
        if (ParseCommandNumber(arguments.front(), quality) && quality >= 0 &&
            quality <= tarnwick::ChoicePreference::MaxChoice) {
            (void)preferences->uiQuality().set(quality, Notify::Yes);
            console.PrintReply("UI quality set to %d", quality);
        } else {
            console.PrintError(
                "Invalid argument - Expected 0 (lowest quality) - 2 (highest quality)");
        }
        return;
    }
    console.PrintReply("Current UI quality is %d", preferences->uiQuality().value());
}

// Typed names and values are code page 1252; the stores read UTF-8.
std::string Utf8Of(const std::string& cp1252) {
    std::string utf8;
    (void)Cp1252ToUtf8(cp1252, utf8);
    return utf8;
}

void Preferences(VethraClientConsole& console, const Arguments& arguments) {
    Client& client = console.GetClient();
    // The order decides which set wins a name that both hold: the client preferences are searched
    // first. Either pointer may be null, so both loops below check before they use a set.
    tarnwick::PreferenceSet* const sets[] = {client.clientPreferences(), client.gamePreferences()};
    if (arguments.empty()) {
        (void)console.ShowCommandHelp("prefs");
        return;
    }
    if (arguments.front() == "-list") {
        for (tarnwick::PreferenceSet* set : sets) {
            if (set == nullptr) continue;
            set->forEach([&console](Preference& preference) {
                // Preferences flagged as hidden are left out of the list without any notice, but
                // they can still be reached by name further down.
                if ((preference.flags() & Preference::ConsoleHidden) == 0)
                    console.PrintText(ConsoleLevel::Reply,
                                      preference.describe(PreferenceValueColour));
            });
        }
        return;
    }
    const std::string& name = arguments.front();
    Preference* preference = nullptr;
    for (tarnwick::PreferenceSet* set : sets) {
        // Once a set has given a match the later sets are not asked, so the first match stands.
        if (set != nullptr && preference == nullptr) preference = set->findByName(Utf8Of(name));
    }
    if (preference == nullptr) {
        console.PrintError("Unknown preference '%s'", name.c_str());
        return;
    }
    if (arguments.size() >= 2) {
        const std::string& value = arguments[1];
        // The flag is tested before parse runs, so a preference that the console may not set never
        // sees the typed value. A refused flag and a value that does not parse give the same
        // error, and both end the command before the description is printed.
        if ((preference->flags() & Preference::ConsoleCannotSet) != 0 ||
            !preference->parse(Utf8Of(value))) {
            console.PrintError("Cannot set preference '%s' to '%s'", name.c_str(), value.c_str());
            return;
        }
    }
    // This comes after the set, so a hidden preference can be changed by name but its value is not
    // shown. The command then ends silently, whereas an unknown name gets an error.
    if ((preference->flags() & Preference::ConsoleHidden) != 0) return;
    // Reached both for a plain query and after a successful set, so the line printed after a set
    // shows the value the preference holds now, in its own wording, rather than the text that was
    // typed.
    console.PrintText(ConsoleLevel::Reply, preference->describe(PreferenceValueColour));
}

void SetWindowSize(VethraClientConsole& console, const Arguments& arguments) {
    tarnwick::ClientPreferences* const preferences = console.GetClient().clientPreferences();
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Both numbers are parsed and checked before either is stored, so a bad height cannot leave a
    // new width behind. "800 0" fails the last test and shows the command's help instead, as does
    // a call without client preferences.
    if (preferences != nullptr && arguments.size() >= 2 &&
        ParseCommandNumber(arguments[0], width) && ParseCommandNumber(arguments[1], height) &&
        width > 0 && height > 0) {
        // One window-mode update for both: the width waits for the height.
        (void)preferences->windowWidth().set(width, Notify::No);
        (void)preferences->windowHeight().set(height, Notify::Yes);
        return;
    }
    (void)console.ShowCommandHelp("setwindowsize");
}

void SetWindowTopmost(VethraClientConsole& console, const Arguments& arguments) {
    tarnwick::ClientPreferences* const preferences = console.GetClient().clientPreferences();
    std::int32_t value = 0;
    // Any number other than 0 counts as set, so "1" and "-1" do the same. A text that is not a
    // number, or no argument at all, shows the help and leaves the window as it is.
    if (preferences != nullptr && !arguments.empty() &&
        ParseCommandNumber(arguments.front(), value)) {
        (void)preferences->windowTopmost().set(value != 0, Notify::Yes);
        return;
    }
    (void)console.ShowCommandHelp("setwindowtopmost");
}

void ExportBuildInfo(VethraClientConsole& console, const std::string& text) {
    FilePath fullPath;
    FileError error;
    const FilePath relative = FilePath::Combine(FilePath(BuildInfoFolder), BuildInfoFile);
    const FilePath userFiles = console.GetClient().getAppContext()->getUserFilesFolderPath();
    // Fills fullPath and error as well as writing the file. The full path is used in both
    // outcomes, so the player sees where the file went or where it could not be written.
    if (WriteProductFile(userFiles, relative, text.c_str(), fullPath, error)) {
        console.PrintText(ConsoleLevel::Reply,
                          "Build info exported to: " + std::string(fullPath.View()));
        return;
    }
    const std::string path(fullPath.View());
    console.PrintError("Cannot export build info to %s: %s", path.c_str(),
                       FileErrorText(error).c_str());
    console.PrintError(
        "Verify that sufficient permission has been granted to write to external storage, then "
        "run the command again.");
    console.PrintError("If this fails, verify that the listed directory path exists.");
}

// Without an argument this flips the on-screen build info and prints nothing. With exactly one it
// takes the text and hands it on as copy, export or print; the words are matched exactly, so
// "Copy" is unrecognized.
void BuildInfo(VethraClientConsole& console, const Arguments& arguments) {
    Client& client = console.GetClient();
    if (arguments.empty()) {
        if (tarnwick::ClientPreferences* const preferences = client.clientPreferences()) {
            (void)preferences->displayBuildInfo().set(!preferences->displayBuildInfo().value(),
                                                      Notify::Yes);
        }
        return;
    }
    if (arguments.size() > 1) {
        console.PrintError("Unrecognized number of arguments. Type \"? buildinfo\" for more info.");
        return;
    }
    const std::string& option = arguments.front();
    // Built once for all three options. For print it goes to the console with its "<br>" marks
    // intact; copy and export pass it through WithNewLines first.
    const std::string text = GetServerClientOsText(client.buildInfo());
    if (option == "copy") {
        // The clipboard is given code page 1252, so the text is converted after its breaks are
        // replaced. The exported file skips this step and gets the text in the encoding it came
        // in.
        std::string cp1252;
        (void)Utf8ToCp1252(WithNewLines(text), cp1252);
        (void)console.Clipboard().SetText(cp1252);
        console.PrintReply("Build info copied to clipboard.");
    } else if (option == "export") {
        ExportBuildInfo(console, WithNewLines(text));
    } else if (option == "print") {
        console.PrintText(ConsoleLevel::Reply, text);
    } else {
        console.PrintError("Unrecognized argument: %s", option.c_str());
    }
}

}  // namespace

// The numeric arguments of the commands here and of the staff commands go through this one
// function, so a change in what it accepts changes them together.
bool ParseCommandNumber(const std::string& text, std::int32_t& value) {
    return TryParseInt(value, text, 10);
}

void RegisterConsoleCommands(ConsoleCommandRegistry& registry) {
    // The lambdas below copy this pointer and run much later, when a player types the command, so
    // the client has to outlive the registered commands.
    Client* const client = &registry.Client();
    registry.RegisterCommand("cls", "", "Clears the output window", &ClearScreen);
    registry.RegisterCommand(
        "?", "[<lt>command<gt>]",
        "With no arguments shows the usage guide, otherwise shows help for <lt>command<gt>",
        &ShowUsageGuide);
    registry.RegisterCommand(
        "consolebounds", "[<lt>x<gt> <lt>y<gt> <lt>w<gt> <lt>h<gt>] | default",
        "Sets the console's bounds to the parameters specified, or to the default bounds",
        &SetConsoleBounds);
    registry.RegisterCommand("toggleroof", "",
                             "Toggles roof visibility between selective and hidden", &ToggleRoof);
    // This command and the next two flip a script flag of the client directly. No preference is
    // involved, so no one is notified, and nothing is printed.
    registry.RegisterCommand("renderself", "", "Toggles drawing of the player character", [client] {
        client->scriptFlags().renderSelf = !client->scriptFlags().renderSelf;
    });
    registry.RegisterCommand("mouseovertext", "", "", [client] {
        client->scriptFlags().menuMouseOverText = !client->scriptFlags().menuMouseOverText;
    });
    registry.RegisterCommand("toggleantidrag", "", "", [client] {
        client->scriptFlags().antiDrag = !client->scriptFlags().antiDrag;
    });
    registry.RegisterCommand("chattimestamp", "", "", &CycleChatTimestamps);
    registry.RegisterCommand("displayfps", "", "Toggles display of FPS", &ToggleFps);
    registry.RegisterCommand(
        "uiquality", "",
        "Change the quality of the UI when the scaling is not 100%. Accepts 0, 1, or 2.",
        &SetUiQuality);
    registry.RegisterCommand(
        "prefs",
        "prefs -list Display all preferences and their values<br>prefs <lt>name<gt> Display "
        "preference value<br>prefs <lt>name<gt> <lt>value<gt> Set preference to value",
        "Get, set or list user preferences.", &Preferences);
    registry.RegisterCommand("setwindowsize", "<lt>width<gt> <lt>height<gt>",
                             "Sets the size of the client window", &SetWindowSize);
    registry.RegisterCommand("setwindowtopmost", "0 : unset | 1 :set",
                             "Sets/unsets the client window as topmost", &SetWindowTopmost);
    registry.RegisterCommand("reloadhighlights", "", "",
                             [client] { client->highlightStore().loadAll(); });
    registry.RegisterCommand("redrawminimap", "", "Force the minimap to be redrawn",
                             [client] { client->clearMinimapFlag(); });
    registry.RegisterCommand(
        "buildinfo", "buildinfo [option]",
        "buildinfo -> Toggles build info display.<br>buildinfo copy -> copies the build info to "
        "clipboard.<br>buildinfo print -> prints the build info to the console. <br>buildinfo "
        "export -> exports the build info to the local cache",
        &BuildInfo);
    // The scene's own switches: run here, listed nowhere.
    for (const tarnwick::SceneConsoleToggle& toggle : tarnwick::sceneConsoleToggles()) {
        // The function pointer is copied out so that the lambda holds it by value. Capturing the
        // loop's reference instead would tie the command to the toggle table for as long as it is
        // registered.
        bool (*const flip)() = toggle.toggle;
        registry.RegisterHiddenCommand(toggle.name, [flip] { (void)flip(); });
    }
}

void ShowUsageGuide(VethraClientConsole& console, const NamedFunctionMap::Arguments& arguments) {
    // Only the first argument counts: "? cls prefs" shows the help of cls. The guide below is for
    // a bare "?".
    if (!arguments.empty()) {
        (void)console.ShowCommandHelp(arguments.front());
        return;
    }
    console.PrintReply("== Cheat commands ==");
    std::string names;
    console.Registry().ForEachHelp([&names](const ConsoleHelpEntry& entry) {
        names += entry.name;
        names += ", ";
    });
    if (names.empty()) {
        console.PrintError("None found.");
    } else {
        // Drops the ", " after the last name: "cls, ?, " has 8 characters and becomes "cls, ?"
        // with 6. The empty check above is needed, since size() - 2 on an empty string would wrap
        // to a huge length.
        names.resize(names.size() - 2);
        // The list goes in as plain text rather than through PrintReply, which takes a format, so
        // a percent sign in a name would do no harm. The string is moved and must not be read
        // after this.
        console.AddOutputLine(std::move(names), ConsoleLevel::Info);
        console.PrintReply(" ");
        console.PrintReply(
            "<col=ffa0ff>? <lt>command<gt></col> : get usage and description of a command.");
    }
    // From here on the lines are printed whether or not there were any names to list.
    console.PrintReply("<col=ffa0ff>~<lt>debugprocname<gt></col> : run a named debugproc.");
    console.PrintReply("<col=ffa0ff>cls</col> : clear the output window.");
    console.PrintReply(" ");
}

}  // namespace mrth
