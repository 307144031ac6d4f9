/*
 * Runs short scripts against maths, text, object, chat and database ops and compares what they
 * leave behind. A table of cases goes to RunOpGroupCases, which builds a new rig for each, runs
 * the text and checks both stacks and the status code. The rig connects the script host to fake
 * client services before it installs the ops. Tests that need more than the stacks can use the rig
 * directly, set the fake's public fields before a run and read its call log afterwards.
 */
#pragma once
// The op-group tests' rig: the script rig with the maths, text, object,
// chat and database groups installed over fake client services.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/script/ScriptClientServices.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"

namespace mrth::test {

class FakeScriptClientServices final : public tarnwick::ScriptClientServices {
public:
    std::int32_t languageId() const override { return language; }
    // When there is no appearance, out is left untouched, so callers must go by the result.
    bool localAppearance(tarnwick::ScriptAppearance& out) const override {
        if (!hasAppearance) return false;
        out = appearance;
        return true;
    }
    // Font 1 only: one line per 10 characters, 6 pixels a character.
    bool measureText(std::int32_t font, std::string_view text, std::int32_t, std::int32_t& lines,
                     std::int32_t& widest) override {
        if (font != 1) return false;
        const auto length = static_cast<std::int32_t>(text.size());
        // Rounds up to whole lines: 25 characters give (25 + 9) / 10 = 3 lines and a widest line
        // of 60 pixels, 3 characters give one line of 18, and an empty text gives 0 and 0. The
        // wrap width passed in is ignored.
        lines = (length + 9) / 10;
        widest = std::min(length, 10) * 6;
        return true;
    }
    std::int32_t searchItemNames(const std::string& text, bool tradeOnly) override {
        // Logs the search and reports no matches, which agrees with the -1 that the next-result
        // call gives.
        calls.push_back("search " + text + (tradeOnly ? " trade" : ""));
        return 0;
    }
    std::int32_t nextItemSearchResult() override { return -1; }
    void resetItemSearchCursor() override {}
    std::int32_t publicChatMode() const override { return modes[0]; }
    std::int32_t privateChatMode() const override { return modes[1]; }
    std::int32_t tradeChatMode() const override { return modes[2]; }
    void setChatModes(std::int32_t a, std::int32_t b, std::int32_t c) override {
        modes = {a, b, c};
    }
    void sendAbuseReport(std::string_view, std::int32_t, std::int32_t) override {}
    void sendPublicChat(std::int32_t type, std::string_view text, std::int32_t extra) override {
        calls.push_back("public " + std::to_string(type) + " " + std::string(text) + " " +
                        std::to_string(extra));
    }
    void sendPrivateMessage(std::string_view, std::string_view) override {}
    bool chatMessageAt(std::int32_t, std::int32_t, tarnwick::ScriptChatMessage&) override {
        return false;
    }
    bool chatMessageById(std::int32_t, tarnwick::ScriptChatMessage&) override { return false; }
    // The chat history is empty: the count is 0, the neighbour ids are -1 and both message lookups
    // return false.
    std::int32_t chatMessageCount(std::int32_t) const override { return 0; }
    std::int32_t nextChatMessageId(std::int32_t) const override { return -1; }
    std::int32_t previousChatMessageId(std::int32_t) const override { return -1; }
    std::string localPlayerName() const override { return {}; }
    const std::string& chatSearchText() const override { return searchText; }
    void setChatSearchText(std::string text) override { searchText = std::move(text); }
    std::int32_t chatTimestampMode() const override { return timestampMode; }
    void setChatTimestampMode(std::int32_t mode) override {
        timestampMode = mode;
        calls.push_back("stamp " + std::to_string(mode));
    }
    void printToConsole(const std::string& text) override { calls.push_back("print " + text); }
    tarnwick::DbTableIndexCache* dbIndexes() override { return indexes; }

    std::int32_t language = 0;
    bool hasAppearance = false;
    tarnwick::ScriptAppearance appearance;
    std::array<std::int32_t, 3> modes{0, 0, 0};
    std::string searchText;
    std::int32_t timestampMode = 0;
    // Holds the logged searches, public chat, timestamp changes and console prints in the order
    // they were made. Expected entries must match the text exactly, as in "stamp 2".
    std::vector<std::string> calls;
    tarnwick::DbTableIndexCache* indexes = nullptr;
};

// The base class has built the host and the VM, and the services member exists too, before the
// constructor body links them.
class OpGroupRig : public ScriptRig {
public:
    OpGroupRig() {
        host.services = &services;
        tarnwick::installMathsTextChatAndDatabaseOps(vm);
    }
    FakeScriptClientServices services;
};

struct OpGroupCase {
    // Left-out arguments are still checked: a case with only a script expects two empty stacks and
    // code 0.
    OpGroupCase(std::string script, std::vector<std::int32_t> wantedInts = {},
                std::vector<std::string> wantedStrings = {}, std::int32_t wantedCode = 0)
        : text(std::move(script)),
          ints(std::move(wantedInts)),
          strings(std::move(wantedStrings)),
          code(wantedCode) {}

    std::string text;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    std::int32_t code = 0;
};

inline void RunOpGroupCases(const std::vector<OpGroupCase>& cases) {
    for (const OpGroupCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new rig for each case keeps chat modes, search text and leftover stack values from
        // reaching the next one, so cases can be reordered freely.
        OpGroupRig rig;
        rig.runText(c.text + "\nreturn");
        // These checks don't stop the loop, so one failing case still lets the rest run, and the
        // trace names the script that failed.
        EXPECT_EQ(rig.ints(), c.ints);
        EXPECT_EQ(rig.strings(), c.strings);
        EXPECT_EQ(rig.vm.status.Code(), c.code);
    }
}

}  // namespace mrth::test
