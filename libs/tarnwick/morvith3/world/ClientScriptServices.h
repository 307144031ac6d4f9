/*
 * Declares the adapter for the text, object, chat and database ops. Most calls are answered by the
 * client, but the three chat modes and the chat search text are kept in this object, so they live
 * exactly as long as it does.
 */
#pragma once
// The client's side of the text, object, chat and database op groups: the
// local player's appearance, fonts, the item search, the chat filter modes
// and packets, the chat history, the search text, the time-stamp mode,
// the console and the database indexes.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/script/ScriptClientServices.h"

namespace mrth::tarnwick {

// Only a pointer to it appears below, so the full type is not needed here.
class ChatMessage;
class Client;

class ClientScriptServices final : public ScriptClientServices {
public:
    explicit ClientScriptServices(Client& client) : m_client(client) {}

    std::int32_t languageId() const override;
    bool localAppearance(ScriptAppearance& out) const override;
    // Returns false for a negative or unknown font, and lines and widest are then not written.
    bool measureText(std::int32_t font, std::string_view text, std::int32_t width,
                     std::int32_t& lines, std::int32_t& widest) override;

    // Call this first: the next two methods work on the results it leaves in the client.
    std::int32_t searchItemNames(const std::string& text, bool tradeOnly) override;
    std::int32_t nextItemSearchResult() override;
    void resetItemSearchCursor() override;

    // The getters return the last values given to setChatModes, uncut, or 0 before the first call.
    std::int32_t publicChatMode() const override { return m_publicChatMode; }
    std::int32_t privateChatMode() const override { return m_privateChatMode; }
    std::int32_t tradeChatMode() const override { return m_tradeChatMode; }
    void setChatModes(std::int32_t publicMode, std::int32_t privateMode,
                      std::int32_t tradeMode) override;
    void sendAbuseReport(std::string_view name, std::int32_t rule, std::int32_t mute) override;
    void sendPublicChat(std::int32_t type, std::string_view text, std::int32_t extra) override;
    void sendPrivateMessage(std::string_view name, std::string_view text) override;
    // False means no such message, and out is then unchanged.
    bool chatMessageAt(std::int32_t type, std::int32_t index, ScriptChatMessage& out) override;
    bool chatMessageById(std::int32_t id, ScriptChatMessage& out) override;
    std::int32_t chatMessageCount(std::int32_t type) const override;
    std::int32_t nextChatMessageId(std::int32_t id) const override;
    std::int32_t previousChatMessageId(std::int32_t id) const override;
    std::string localPlayerName() const override;
    const std::string& chatSearchText() const override { return m_chatSearchText; }
    // Taken by value and moved, so a caller that passes a temporary pays for no copy.
    void setChatSearchText(std::string text) override { m_chatSearchText = std::move(text); }
    std::int32_t chatTimestampMode() const override;
    void setChatTimestampMode(std::int32_t mode) override;
    void printToConsole(const std::string& text) override;

    DbTableIndexCache* dbIndexes() override;

private:
    // Fills out from a message; not const, although it changes no member.
    bool view(ChatMessage* message, ScriptChatMessage& out);

    // Not owned; the client must outlive this object.
    Client& m_client;
    // Nothing in this class loads these from the client. They start at 0 and change only in
    // setChatModes.
    std::int32_t m_publicChatMode = 0;
    std::int32_t m_privateChatMode = 0;
    std::int32_t m_tradeChatMode = 0;
    std::string m_chatSearchText;
};

}  // namespace mrth::tarnwick
