#pragma once
// What the text, object, chat and database op groups need of the game
// client beyond ScriptHost: the local player's appearance and the language,
// fonts, the item search, chat state and packets, the console and the
// database indexes. The client implements it; NullScriptClientServices
// answers for a VM without a client (fuzzing, benchmarks).
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class DbTableIndexCache;

// One chat message as the chat ops push it.
struct ScriptChatMessage {
    std::int32_t id = -1;
    std::int32_t cycle = 0;
    std::int32_t type = 0;
    std::string sender;
    std::string channel;
    std::string text;
    std::string displayText;
    std::string timestamp;  // the prefix of the current time-stamp mode
    // 1: the sender is a friend; 2: in the joined friend channel; else 0.
    std::int32_t senderKind = 0;
    std::int32_t senderRank = 0;
};

struct ScriptAppearance {
    std::int32_t gender = 0;
    std::int32_t pronoun = -1;
};

class ScriptClientServices {
public:
    virtual ~ScriptClientServices() = default;

    // --- Text ---
    virtual std::int32_t languageId() const = 0;
    // False when there is no local player or it has no appearance.
    virtual bool localAppearance(ScriptAppearance& out) const = 0;
    // Lines of text broken at width in font (Font::lineCount) and the widest
    // of them; false when the font is unknown.
    virtual bool measureText(std::int32_t font, std::string_view text, std::int32_t width,
                             std::int32_t& lines, std::int32_t& widest) = 0;

    // --- Item search (the client keeps the results and the cursor) ---
    virtual std::int32_t searchItemNames(const std::string& text, bool tradeOnly) = 0;
    // The next result, advancing the cursor; -1 when none is left.
    virtual std::int32_t nextItemSearchResult() = 0;
    virtual void resetItemSearchCursor() = 0;

    // --- Chat ---
    virtual std::int32_t publicChatMode() const = 0;
    virtual std::int32_t privateChatMode() const = 0;
    virtual std::int32_t tradeChatMode() const = 0;
    // Stores the three modes and sends the filter packet.
    virtual void setChatModes(std::int32_t publicMode, std::int32_t privateMode,
                              std::int32_t tradeMode) = 0;
    virtual void sendAbuseReport(std::string_view name, std::int32_t rule, std::int32_t mute) = 0;
    virtual void sendPublicChat(std::int32_t type, std::string_view text, std::int32_t extra) = 0;
    virtual void sendPrivateMessage(std::string_view name, std::string_view text) = 0;
    // The index-th newest message of a type; false when there is none.
    virtual bool chatMessageAt(std::int32_t type, std::int32_t index, ScriptChatMessage& out) = 0;
    virtual bool chatMessageById(std::int32_t id, ScriptChatMessage& out) = 0;
    virtual std::int32_t chatMessageCount(std::int32_t type) const = 0;
    // The id that arrived just after / before id; -1 when none or unknown.
    virtual std::int32_t nextChatMessageId(std::int32_t id) const = 0;
    virtual std::int32_t previousChatMessageId(std::int32_t id) const = 0;
    virtual std::string localPlayerName() const = 0;
    virtual const std::string& chatSearchText() const = 0;
    virtual void setChatSearchText(std::string text) = 0;
    virtual std::int32_t chatTimestampMode() const = 0;
    virtual void setChatTimestampMode(std::int32_t mode) = 0;
    virtual void printToConsole(const std::string& text) = 0;

    // --- Database: null when the index archive is missing ---
    virtual DbTableIndexCache* dbIndexes() = 0;
};

// No client: no appearance, no fonts, no results, no messages; what is set
// is kept so that a script reads back what it wrote.
class NullScriptClientServices final : public ScriptClientServices {
public:
    std::int32_t languageId() const override { return 0; }
    bool localAppearance(ScriptAppearance&) const override { return false; }
    bool measureText(std::int32_t, std::string_view, std::int32_t, std::int32_t&,
                     std::int32_t&) override {
        return false;
    }
    std::int32_t searchItemNames(const std::string&, bool) override { return 0; }
    std::int32_t nextItemSearchResult() override { return -1; }
    void resetItemSearchCursor() override {}
    std::int32_t publicChatMode() const override { return m_modes[0]; }
    std::int32_t privateChatMode() const override { return m_modes[1]; }
    std::int32_t tradeChatMode() const override { return m_modes[2]; }
    void setChatModes(std::int32_t publicMode, std::int32_t privateMode,
                      std::int32_t tradeMode) override {
        m_modes[0] = publicMode;
        m_modes[1] = privateMode;
        m_modes[2] = tradeMode;
    }
    void sendAbuseReport(std::string_view, std::int32_t, std::int32_t) override {}
    void sendPublicChat(std::int32_t, std::string_view, std::int32_t) override {}
    void sendPrivateMessage(std::string_view, std::string_view) override {}
    bool chatMessageAt(std::int32_t, std::int32_t, ScriptChatMessage&) override { return false; }
    bool chatMessageById(std::int32_t, ScriptChatMessage&) override { return false; }
    std::int32_t chatMessageCount(std::int32_t) const override { return 0; }
    std::int32_t nextChatMessageId(std::int32_t) const override { return -1; }
    std::int32_t previousChatMessageId(std::int32_t) const override { return -1; }
    std::string localPlayerName() const override { return {}; }
    const std::string& chatSearchText() const override { return m_searchText; }
    void setChatSearchText(std::string text) override { m_searchText = std::move(text); }
    std::int32_t chatTimestampMode() const override { return m_timestampMode; }
    void setChatTimestampMode(std::int32_t mode) override { m_timestampMode = mode; }
    void printToConsole(const std::string&) override {}
    DbTableIndexCache* dbIndexes() override { return nullptr; }

private:
    std::int32_t m_modes[3] = {0, 0, 0};
    std::string m_searchText;
    std::int32_t m_timestampMode = 0;
};

}  // namespace mrth::tarnwick
