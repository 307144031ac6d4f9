// Seeds of fuzz_console (selector 0 history files, 1 console scripts, 2
// command lines): history files as ConsoleHistory::Save writes them (a few
// entries, the 20 newest of more, one line longer than a read), scripts
// with pauses, nested includes, blank and CR LF lines, and command lines
// with quotes, commas and names at the length limit.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/ConsoleHistory.h"
#include "fuzzseeds/SeedSet.h"
#include "testsupport/TempDir.h"

namespace mrth::test {
namespace {

std::string SavedHistory(const std::vector<std::string>& lines) {
    TempDir temp;
    ConsoleHistory history;
    for (const std::string& line : lines) history.Add(line);
    history.Save(20, FilePath(temp.Path()), "commandhistory.txt");
    std::ifstream in(temp / "commandhistory.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

SeedSet ConsoleSeeds() {
    SeedSet seeds;
    seeds.Add(0, SavedHistory({"give coins 10", "tele 0,50,50", "?"}));
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back("getvar " + std::to_string(i));
    many.push_back("getvar 3");
    seeds.Add(0, SavedHistory(many));
    seeds.Add(0, SavedHistory({"say " + std::string(1500, 'x'), "\xA3 \x80"}));
    seeds.Add(0, "crlf\r\nline\r\n\r\nlast");

    seeds.Add(1, "echo one\r\n\r\n  echo two\t\npause 2\ninclude inner.txt\nnope\n");
    seeds.Add(1, "include ../sub/s.txt\ninclude /etc/hostname\ninclude sub\npause\npause 60\n");
    seeds.Add(1, "echo 'a b',\"c\",,d\nempty\ninclude sub/s.txt\n");

    seeds.Add(2, "echo \"two words\" 'unclosed\n%s%n%d\n   \n? give\n");
    seeds.Add(2, std::string(127, 'n') + "\n" + std::string(128, 'n') + " x\ntele 1,,3\n");
    seeds.Add(2, "say " + std::string(300, 'y') + "\r\n<col=ff0000>red</col>\b<lt>\n");
    return seeds;
}

}  // namespace mrth::test
