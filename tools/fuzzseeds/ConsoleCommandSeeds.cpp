// Seeds of fuzz_console_commands: lines for the client console's commands
// and the staff commands, each with the arguments it takes, the ones it
// refuses and none; preference names and values as the preference table
// writes them; the help of each.
#include <string>

#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet ConsoleCommandSeeds() {
    SeedSet seeds;
    const char* const groups[] = {
        "?\n? uiquality\n? prefs\n? nosuch\ncls\n",
        "consolebounds 10 20 300 200\nconsolebounds default\nconsolebounds 1 2 3\n"
        "consolebounds -5 x 7 8\nconsolebounds 2147483647 -2147483648 0 0\n",
        "uiquality\nuiquality 0\nuiquality 2\nuiquality 3\nuiquality -1\nuiquality x\n"
        "uiquality 1 2\n",
        "prefs\nprefs -list\nprefs FpsLimit\nprefs fpslimit 30\nprefs UIQuality 7\n"
        "prefs CachedUserName someone\nprefs NoSuchThing\nprefs DisplayFps 1\n"
        "prefs RemoveRoof true\nprefs MasterVolume 101\nprefs MasterVolume 50\n",
        "setwindowsize 800 600\nsetwindowsize 0 600\nsetwindowsize 900 x\nsetwindowsize 5\n"
        "setwindowtopmost 1\nsetwindowtopmost on\nsetwindowtopmost\n",
        "toggleroof\ntoggleroof\nrenderself\nmouseovertext\ntoggleantidrag\nchattimestamp\n"
        "chattimestamp\nchattimestamp\ndisplayfps\nredrawminimap\n",
        "buildinfo\nbuildinfo print\nbuildinfo copy\nbuildinfo export\nbuildinfo what\n"
        "buildinfo a b\n",
        "fpson\nfpsoff\nfpslimit\nfpslimit 60\nfpslimit abc\nfpslimit -3\nfpslimit 99999999999\n",
        "vibratepower light\nvibratepower med\nvibratepower heavy\nvibratepower\n"
        "vibratepower loud x\n",
        "safearea 10\nsafearea -4\nsafearea\nsafearea 1 2\nsafearea 2147483647\n",
        "toggleui\ntoggleui\nshowcoord\nsetclantransmit\ngroupcrown\nhardgroupcrown\n"
        "debugspam\ndebugspam\nasserttest\ntoggleconsole\ntoggleconsole\n",
        "perfcapture help\nperfcapture\nperfcapture start\nperfcapture stop\n"
        "clienterror\nclienterror something broke\n",
        "give 995 10\ntele 0,50,50,10,10\ngetvar 5\nnosuchcommand 1 2 3\n\t  \n;\n",
    };
    for (const char* group : groups) seeds.AddRaw({group, group + std::char_traits<char>::length(group)});
    return seeds;
}

}  // namespace mrth::test
