// The command map: byte order, exact lookup, one entry a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/NamedFunctionMap.h"

namespace mrth {
namespace {

// Names go in out of order, so the list that comes back shows the map's own sorting. The 0xE9 name
// must come last: compared as signed chars its first byte would be negative and sort before
// "Alpha".
TEST(NamedFunctionMap, KeepsNamesInByteOrderAndFindsThemExactly) {
    NamedFunctionMap map;
    int calls = 0;
    for (const char* name : {"zeta", "\xE9t\xE9", "Alpha", "alpha", "a"})
        map.FindOrInsert(name).function = [&calls](const NamedFunctionMap::Arguments&) { ++calls; };
    std::vector<std::string> names;
    for (const NamedFunctionMap::Entry& entry : map.Entries()) names.push_back(entry.name);
    // Upper case before lower, bytes above 127 after every letter.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "a", "alpha", "zeta", "\xE9t\xE9"}));

    ASSERT_NE(map.Find("alpha"), nullptr);
    map.Find("alpha")->function({});
    EXPECT_EQ(calls, 1);
    // A shorter prefix, another case and a longer name must each miss, so neither a prefix match
    // nor a case-blind one would pass.
    EXPECT_EQ(map.Find("alph"), nullptr);
    EXPECT_EQ(map.Find("ALPHA"), nullptr);
    EXPECT_EQ(map.Find("alphas"), nullptr);
}

TEST(NamedFunctionMap, FindOrInsertKeepsOneEntryANameWithAnEmptyFunctionFirst) {
    NamedFunctionMap map;
    // Asking for a new name already inserts it, with a function that tests false; the three calls
    // here still leave one entry.
    EXPECT_FALSE(map.FindOrInsert("cls").function);
    map.FindOrInsert("cls").function = [](const NamedFunctionMap::Arguments&) {};
    EXPECT_TRUE(map.FindOrInsert("cls").function);
    EXPECT_EQ(map.Size(), 1u);
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Find("cls"), nullptr);
}

}  // namespace
}  // namespace mrth
