// Parsing and dispatching one line: the 256-character cut, the name limit,
// argument splitting, the handler-less entry, the fallback and the unknown
// name with its source form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ConsoleText.h"
#include "consoletest/BareConsole.h"

namespace mrth {
namespace {

using Arguments = std::vector<std::string>;
using test::BareConsole;

TEST(ConsoleParsing, ParsesNamesRemaindersAndArgumentsOrRefusesLongNames) {
    struct Case {
        std::string line;
        bool ok;
        std::string name;
        std::string remainder;
        Arguments arguments;
    };
    // "echo " takes 5 of the 256 characters that count, so 251 of these 296 remain in the
    // remainder.
    const std::string longTail(296, 'x');
    // The line is trimmed at both ends, and just one blank after the name is removed: "a    b"
    // leaves three spaces before the b. A name may have 127 characters, and 128 are refused with
    // or without arguments. An unclosed quote mark stays in the text, and the rest of the line is
    // one argument. A blank line parses well, with an empty name.
    const Case cases[] = {
        {"  give  coins , 10\t", true, "give", " coins , 10", {"coins", "", "10"}},
        // Only the first 256 characters count: the remainder ends there.
        {"echo " + longTail, true, "echo", longTail.substr(0, 251), {longTail.substr(0, 251)}},
        {std::string(127, 'n'), true, std::string(127, 'n'), "", {}},
        {std::string(128, 'n'), false, "", "", {}},
        {std::string(127, 'n') + " a", true, std::string(127, 'n'), "a", {"a"}},
        {std::string(128, 'n') + " a", false, "", "", {}},
        {"say \"two words\" 'and more' rest", true, "say", "\"two words\" 'and more' rest",
         {"two words", "and more", "rest"}},
        {"say \"unclosed quote", true, "say", "\"unclosed quote", {"\"unclosed quote"}},
        {"tele 1,,3", true, "tele", "1,,3", {"1", "", "3"}},
        {"a    b", true, "a", "   b", {"b"}},
        {"   \t ", true, "", "", {}},
    };
    BareConsole console;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::string name;
        std::string remainder;
        Arguments arguments;
        ASSERT_EQ(console.ParseLine(cases[i].line, name, remainder, arguments), cases[i].ok);
        // For a refused line only the result is checked, not what the output parameters hold.
        if (!cases[i].ok) continue;
        EXPECT_EQ(name, cases[i].name);
        EXPECT_EQ(remainder, cases[i].remainder);
        // The base console separates at spaces and tabs only: the comma
        // cases use the client's separators.
        EXPECT_EQ(SplitArguments(remainder, " \t,"), cases[i].arguments);
    }
}

TEST(ConsoleParsing, SplitsArgumentsAtTheSeparatorsGiven) {
    EXPECT_EQ(SplitArguments("a,b c", " \t"), (Arguments{"a,b", "c"}));
    EXPECT_EQ(SplitArguments("a,b c", " \t,"), (Arguments{"a", "b", "c"}));
    // A separator at the end adds no empty argument, while one at the start does, as the next line
    // shows.
    EXPECT_EQ(SplitArguments("x,", " \t,"), (Arguments{"x"}));
    EXPECT_EQ(SplitArguments(",x", " \t,"), (Arguments{"", "x"}));
    // The closing quote ends the argument by itself, so "c" becomes a second one without a
    // separator between them.
    EXPECT_EQ(SplitArguments("'a b'c", " \t"), (Arguments{"a b", "c"}));
    // These characters are skipped as blanks even though only the space was given as a separator.
    EXPECT_EQ(SplitArguments("\r\n\v\f", " "), Arguments{});
}

// Sets up two entries that fail differently: "run" has a handler that records its arguments in
// `calls`, and "bare" is a known name without a handler.
class ConsoleDispatch : public ::testing::Test {
protected:
    std::vector<Arguments> calls;
    BareConsole console;

    void SetUp() override {
        console.Commands().FindOrInsert("run").function = [this](const Arguments& arguments) {
            calls.push_back(arguments);
        };
        (void)console.Commands().FindOrInsert("bare");
    }
};

TEST_F(ConsoleDispatch, RunsHandlersAndReportsWhatCannotRun) {
    console.ExecuteLine("run one two", {}, -1);
    EXPECT_EQ(calls, (std::vector<Arguments>{{"one", "two"}}));

    // A name over the limit is reported without the name and without the source, even though both
    // a file and a line number are given.
    console.ExecuteLine(std::string(128, 'n'), "s.txt", 4);
    console.ExecuteLine("bare 1", "s.txt", 4);
    // The "file(line): " prefix needs a source as well as a line number. Here the source is empty,
    // and further down "nope" has a source but line -1, so neither gets the prefix.
    console.ExecuteLine("bare", {}, 9);
    console.ExecuteLine("nope x", "s.txt", 5);
    console.ExecuteLine("nope", "s.txt", -1);
    // Own formats never take outside text as one.
    console.ExecuteLine("%s%n", {}, -1);
    EXPECT_EQ(console.outputText(),
              "There was an error executing the command.\n"
              "s.txt(4): There was an error executing the command.bare\n"
              "There was an error executing the command.bare\n"
              "s.txt(5): Unknown developer command : nope\n"
              "Unknown developer command : nope\n"
              "Unknown developer command : %s%n\n");
    for (const ConsoleOutputLine& line : console.Output())
        EXPECT_EQ(line.level, ConsoleLevel::Error);
}

TEST_F(ConsoleDispatch, GivesUnknownNamesToTheFallbackAsTheyCame) {
    std::vector<std::string> forwarded;
    console.SetFallback([&forwarded](const std::string& line) { forwarded.push_back(line); });
    // 309 characters with blanks at both ends: the fallback must get the line whole, neither
    // trimmed nor cut at the 256 characters used for parsing.
    const std::string longLine = "  give " + std::string(300, 'x') + "  ";
    console.ExecuteLine(longLine, {}, -1);
    // A name the console knows goes to its own handler even while a fallback is set, so
    // `forwarded` still holds one line.
    console.ExecuteLine("run", {}, -1);
    EXPECT_EQ(forwarded, std::vector<std::string>{longLine});
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(console.Output().empty());

    // Clearing removes the fallback along with the entries, so a later unknown name cannot reach
    // the old callback.
    console.ClearCommands();
    EXPECT_FALSE(console.HasFallback());
    EXPECT_TRUE(console.Commands().Empty());
}

TEST_F(ConsoleDispatch, BlankLinesDoNothingAtAll) {
    console.historySaveCount = 20;
    for (const char* line : {"", " ", "\t \t"}) {
        console.QueueLine(line);
        // Each line gets its own tick, so a blank one has had its chance to run before the checks
        // that it left no echo, no history entry and no error.
        console.Update();
    }
    EXPECT_TRUE(console.Output().empty());
    EXPECT_TRUE(console.History().Entries().empty());
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace mrth
