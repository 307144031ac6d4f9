// The start-parameter vector from the command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vethraclient/StartParameters.h"

namespace mrth {
namespace {

using Strings = std::vector<std::string>;

// Builds the expected vector for the cases that leave all seven positions at their defaults;
// `extra` is what the scan should append behind them, so Defaults({"--a"}) has eight entries with
// "--a" last.
Strings Defaults(Strings extra = {}) {
    // The order is part of the check, since the vectors are compared element by element. In the
    // android cases a key picks its slot here: WorldId the first, mem the fourth, lang the sixth,
    // modegame the seventh.
    Strings result = {"1", "live", "live", "highmem", "members", "english", "tarnwick"};
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

TEST(StartParameters, FromTheArguments) {
    struct Case {
        const char* name;
        // An "android" in this first place, in either spelling used below, switches from positions
        // to key and value pairs.
        Strings arguments;  // the program's place first
        Strings expected;
    };
    const Case cases[] = {
        {"no arguments", {"/bin/client"}, Defaults()},
        {"nothing at all", {}, Defaults()},
        {"three positions", {"/bin/client", "1", "2", "3"},
         {"1", "2", "3", "highmem", "members", "english", "tarnwick"}},
        {"option appends", {"/bin/client", "--configURI", "v"}, Defaults({"--configURI", "v"})},
        {"option after positions", {"/bin/client", "7", "--frame", "0,0,1,1", "x"},
         {"7", "live", "live", "highmem", "members", "english", "tarnwick", "--frame", "0,0,1,1",
          "x"}},
        {"launch argument appends the rest", {"/bin/client", "2", "morvith-jav://a:1", "wtrc", "--x"},
         {"2", "live", "live", "highmem", "members", "english", "tarnwick", "morvith-jav://a:1",
          "wtrc", "--x"}},
        {"launch argument prefix is case-sensitive", {"/bin/client", "Morvith-jav://a"},
         {"Morvith-jav://a", "live", "live", "highmem", "members", "english", "tarnwick"}},
        {"end marker stops the scan", {"/bin/client", "3", "-nsdocumentrevisionsdebugmode", "YES", "4"},
         {"3", "live", "live", "highmem", "members", "english", "tarnwick"}},
        {"end marker in append mode", {"/bin/client", "--a", "-NSDocumentRevisionsDebugMode", "b"},
         Defaults({"--a"})},
        {"nine positions: the last two ignored",
         {"/bin/client", "a", "b", "c", "d", "e", "f", "g", "h", "i"},
         {"a", "b", "c", "d", "e", "f", "g"}},
        {"android pairs", {"Android", "lang", "german", "WorldId", "12", "extra", "v"},
         {"12", "live", "live", "highmem", "members", "german", "tarnwick", "extra", "v"}},
        {"android lone last token", {"android", "mem", "lowmem", "members"},
         {"1", "live", "live", "lowmem", "members", "english", "tarnwick"}},
        {"android link takes one token", {"android", "morvith-jav://h:5", "modegame", "g"},
         {"1", "live", "live", "highmem", "members", "english", "g", "morvith-jav://h:5"}},
        {"android needs the full link prefix", {"android", "morvith-jav", "x"},
         Defaults({"morvith-jav", "x"})},
        {"android with nothing after", {"android"}, Defaults()},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the name tells which rows failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildStartParameters(c.arguments), c.expected);
    }
}

// Ties the program's own defaults to the literals that the table above builds on.
TEST(StartParameters, DefaultsAreTheSevenValues) {
    EXPECT_EQ(DefaultStartParameters(), Defaults());
}

}  // namespace
}  // namespace mrth
