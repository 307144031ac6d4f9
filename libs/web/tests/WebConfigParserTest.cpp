/*
 * Feeds configuration texts straight to the parser, without any download, and checks the tables,
 * sections and languages that result. A line goes by its key: param and msg lines carry a second
 * name before their value, and others are settings. A bracketed header ends the default section.
 * The last test works one level lower, on the reader that splits a text into entries and headers.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "web/ConfigTextReader.h"
#include "web/WebConfigLoader.h"

namespace mrth::tarnwick {
namespace {

using Table = std::map<std::string, std::string>;
using Languages = std::vector<WebConfigLoader::Language>;

Table Sorted(const std::unordered_map<std::string, std::string>& map) {
    return Table(map.begin(), map.end());
}

TEST(WebConfigParser, ParsesDocuments) {
    struct Case {
        const char* name;
        std::string document;
        Table settings;
        Table params;
        Table messages;  // document messages only (the built-ins are not set)
        // Compared as a list, so the order in which the document names the languages counts.
        Languages languages;
    };
    // Texts decode "\n" to a line end and a doubled backslash to a single one; other backslashes
    // stay. Language numbers follow the C prefixes: lang0x10 is 16, lang010 is 8 and plain lang is
    // 0. A number too large or not a number gives no language, yet the line is still stored as a
    // message. In settings, later '=' and '#' belong to the value, because a comment takes a whole
    // line.
    const Case cases[] = {
        {"param with spaces and tabs", " \tparam \t= 5 \t=\t abc \t\n", {}, {{"5", "abc"}}, {}, {}},
        {"param without a second '=' stores nothing", "param=5\nparam\n", {}, {}, {}, {}},
        {"keys keep their case", "Codebase=http://a/\n", {{"Codebase", "http://a/"}}, {}, {}, {}},
        {"a line without '=' is a key", "lonely\n", {{"lonely", ""}}, {}, {}, {}},
        {"values keep later '=' and '#'",
         "url=http://a/?x=1#top\n",
         {{"url", "http://a/?x=1#top"}},
         {},
         {},
         {}},
        {"comments are whole lines",
         "# one\n/ two\n  #three=3\n//four=4\nkey=v\n",
         {{"key", "v"}},
         {},
         {},
         {}},
        {"message names are lower-cased, texts decoded",
         "msg=Quit=Leave\\ngame\n",
         {},
         {},
         {{"quit", "Leave\ngame"}},
         {}},
        {"backslash backslash n is a backslash and an n",
         "msg=a=x\\\\ny\n",
         {},
         {},
         {{"a", "x\\ny"}},
         {}},
        {"other backslashes stay", "msg=b=\\t\\\n", {}, {}, {{"b", "\\t\\"}}, {}},
        {"msg without a second '=' stores nothing", "msg=lonely\n", {}, {}, {}, {}},
        {"language numbers",
         "msg=lang=English\nmsg=lang0=English\nmsg=lang0x10=X\nmsg=lang010=Octal\n"
         "msg=LANG1=Deutsch\nmsg=lang99999999999=Huge\nmsg=langx=None\n",
         {},
         {},
         {{"lang", "English"},
          {"lang0", "English"},
          {"lang0x10", "X"},
          {"lang010", "Octal"},
          {"lang1", "Deutsch"},
          {"lang99999999999", "Huge"},
          {"langx", "None"}},
         {{0, "English"}, {16, "X"}, {8, "Octal"}, {1, "Deutsch"}}},
        {"CR LF, CR, LF alike",
         "a=1\r\nb=2\rc=3\nd=4",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
         {},
         {},
         {}},
        {"no line end at all", "only=one", {{"only", "one"}}, {}, {}, {}},
        {"the last line wins",
         "k=1\nk=2\nparam=3=a\nparam=3=b\n",
         {{"k", "2"}},
         {{"3", "b"}},
         {},
         {}},
        {"keys after a header leave the default section alone",
         "k=1\n[other]\nk=2\nparam=1=x\n[third]\nmsg=quit=Q\n",
         {{"k", "1"}},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The address is empty and poll() is not called, so the tables hold nothing but what
        // parse() puts there.
        WebConfigLoader loader("");
        loader.parse(c.document);
        const WebConfigSection& section = loader.defaultSection();
        // The default section has this name in every case, also when the document has headers of
        // its own.
        EXPECT_EQ(section.name, "universal");
        EXPECT_EQ(Sorted(section.m_settings), c.settings);
        EXPECT_EQ(Sorted(section.m_params), c.params);
        EXPECT_EQ(Sorted(section.m_messages), c.messages);
        EXPECT_EQ(loader.languages(), c.languages);
    }
}

TEST(WebConfigParser, StoresLaterSectionsInOrder) {
    WebConfigLoader loader("");
    // Header names are kept as written, with the spaces in " first ", unlike keys and values,
    // which are trimmed. An empty "[]" still opens a section, and c=3 lands there. The a=1 before
    // any header belongs to the default section, which is not in this list.
    loader.parse("a=1\n[ first ]\nb=2\n# note\n[second]\n\n[]\nc=3\n");
    const auto& sections = loader.sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, " first ");
    EXPECT_EQ(Sorted(sections[0].m_settings), (Table{{"b", "2"}}));
    EXPECT_EQ(sections[1].name, "second");
    EXPECT_TRUE(sections[1].m_settings.empty());
    EXPECT_EQ(sections[2].name, "");
    EXPECT_EQ(Sorted(sections[2].m_settings), (Table{{"c", "3"}}));
}

TEST(WebConfigParser, DocumentMessagesReplaceBuiltIns) {
    WebConfigLoader loader("");
    // The built-ins go in first, so that the parsed line has something to replace.
    loader.setDefaultMessages();
    ASSERT_EQ(loader.defaultSection().m_messages.size(), 9u);
    EXPECT_EQ(loader.defaultSection().m_messages.at("err_load_config"),
              "There was an error loading the game configuration from the website.\n"
              "If you have a firewall, check that this program is allowed to access the "
              "Internet.");
    // The name is lower-cased before it is stored, so "Alreadyopen" meets the built-in
    // "alreadyopen" and the count stays at 9 instead of growing to 10.
    loader.parse("msg=Alreadyopen=Close it first\n");
    EXPECT_EQ(loader.defaultSection().m_messages.at("alreadyopen"), "Close it first");
    EXPECT_EQ(loader.defaultSection().m_messages.at("quit"), "Quit");
    EXPECT_EQ(loader.defaultSection().m_messages.size(), 9u);
}

TEST(ConfigTextReader, WalksEntriesAndHeaders) {
    // The lines left are "  a = 1 " (0), "#c" (1), "[s]" (2) and "b" (3). Comments keep their
    // number here and are passed over later, when entries are read.
    ConfigTextReader reader("\r\n\r\n  a = 1 \n#c\n[s]\nb\n");
    EXPECT_EQ(reader.lines().size(), 4u);  // runs of line ends make no empty lines
    ConfigEntry entry = reader.nextEntry();
    EXPECT_EQ(entry.key, "a");
    EXPECT_EQ(entry.value, "1");
    EXPECT_EQ(entry.lineNumber, 0);
    // The raw line keeps its outer spaces, while key and value come without them.
    EXPECT_EQ(entry.line, "  a = 1 ");
    // Gives the line number of the next header but does not step over it: the name is still there
    // to be read below.
    EXPECT_EQ(reader.findNextSection(), 2);
    EXPECT_EQ(reader.nextEntry().lineNumber, -1);  // stops at the header
    EXPECT_EQ(reader.nextEntry().lineNumber, -1);  // and leaves it unread
    std::string name;
    // Taking the name moves past the header, and only then do the entries behind it come up.
    ASSERT_TRUE(reader.nextSectionName(name));
    EXPECT_EQ(name, "s");
    entry = reader.nextEntry();
    EXPECT_EQ(entry.key, "b");
    EXPECT_EQ(entry.value, "");
    // At the end of the text the answers are the same as for a missing item: -1 for an entry or a
    // header, and false for a name.
    EXPECT_EQ(reader.nextEntry().lineNumber, -1);
    EXPECT_EQ(reader.findNextSection(), -1);
    EXPECT_FALSE(reader.nextSectionName(name));
}

}  // namespace
}  // namespace mrth::tarnwick
