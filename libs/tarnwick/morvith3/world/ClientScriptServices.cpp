/*
 * Serves the text, item search, chat, console and database script ops from the client's state.
 * Chat requests go two ways: reads copy a message from the chat history into a plain record for
 * the script, and sends go out as packets whose results are dropped. Lookups that can miss return
 * false before writing any output. An item search leaves its results and cursor in the client, so
 * the calls that step through them depend on the search made before.
 */
#include "tarnwick/morvith3/world/ClientScriptServices.h"

#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientLanguage.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PublicChat.h"

namespace mrth::tarnwick {

namespace {

// Type of the one packet this file builds itself, in sendPublicChat; the other sends leave that to
// the packet sender.
constexpr int PublicChatPacketType = 16;
// Script prints are plain console lines (Info).
constexpr std::int32_t ScriptPrintLevel = 1;

}  // namespace

std::int32_t ClientScriptServices::languageId() const {
    return static_cast<std::int32_t>(m_client.language().index);
}

bool ClientScriptServices::localAppearance(ScriptAppearance& out) const {
    const std::shared_ptr<Player> player = m_client.localPlayer();
    // A player can exist without an appearance, so both are checked. On false, out is left as the
    // caller passed it.
    if (!player || !player->m_appearance) return false;
    out.gender = player->m_appearance->m_bodyType;
    out.pronoun = player->m_appearance->m_extraByte;
    return true;
}

// Both results come from the same text and width, so the line count and the widest line describe
// the same wrapping.
bool ClientScriptServices::measureText(std::int32_t font, std::string_view text, std::int32_t width,
                                       std::int32_t& lines, std::int32_t& widest) {
    // Negative ids mean no font here and are turned away before the lookup.
    if (font < 0) return false;
    const std::shared_ptr<const Font> metrics = m_client.getFont(font);
    if (!metrics) return false;
    lines = metrics->lineCount(text, width);
    widest = metrics->maxLineWidth(text, width);
    return true;
}

// Runs the search in the client and returns the number of hits. The hits themselves are fetched
// one at a time with nextItemSearchResult.
std::int32_t ClientScriptServices::searchItemNames(const std::string& text, bool tradeOnly) {
    m_client.searchItemNames(text, tradeOnly);
    return m_client.itemSearchCount();
}

std::int32_t ClientScriptServices::nextItemSearchResult() {
    return m_client.nextItemSearchResult();
}

// Moves the cursor back to the start, so the same results can be walked again without a new
// search.
void ClientScriptServices::resetItemSearchCursor() {
    m_client.setItemSearchCursor(0);
}

// Keeps the modes in full for the getters but sends only the low byte of each. A mode of 258 is
// stored as 258 and sent as 2, and -1 is sent as 255. The stored values change whatever becomes of
// the packet.
void ClientScriptServices::setChatModes(std::int32_t publicMode, std::int32_t privateMode,
                                        std::int32_t tradeMode) {
    m_publicChatMode = publicMode;
    m_privateChatMode = privateMode;
    m_tradeChatMode = tradeMode;
    (void)m_client.packetSender().chatSettings(publicMode & 0xFF, privateMode & 0xFF,
                                               tradeMode & 0xFF);
}

void ClientScriptServices::sendAbuseReport(std::string_view name, std::int32_t rule,
                                           std::int32_t mute) {
    (void)m_client.packetSender().playerReport(name, rule, mute);
}

void ClientScriptServices::sendPublicChat(std::int32_t type, std::string_view text,
                                          std::int32_t extra) {
    HuffmanCodec* codec = m_client.huffmanCodec();
    // The text cannot be encoded without the codec, so nothing is sent and the script is not told.
    if (codec == nullptr) return;
    OutboundPacket packet(PublicChatPacketType);
    // The namespace is needed: inside this method the plain name would find the member function
    // and not the free one that fills the packet. The packet goes out only if that function
    // returns true.
    if (tarnwick::sendPublicChat(packet, *codec, type, text, extra))
        (void)m_client.sendClientPacket(packet);
}

void ClientScriptServices::sendPrivateMessage(std::string_view name, std::string_view text) {
    HuffmanCodec* codec = m_client.huffmanCodec();
    if (codec != nullptr) (void)m_client.packetSender().privateMessage(*codec, name, text);
}

// Shared by both message lookups. A null message gives false with out untouched; otherwise the
// fields are copied and the pointer is not kept. The sender kind is 1 for a friend and 0 for
// anyone else.
bool ClientScriptServices::view(ChatMessage* message, ScriptChatMessage& out) {
    if (message == nullptr) return false;
    out.id = message->id();
    out.cycle = message->m_cycle;
    out.type = message->m_type;
    out.sender = message->m_sender;
    out.channel = message->m_channel;
    out.text = message->m_text;
    out.displayText = message->m_displayText;
    // Formatted with the history's current mode, so the same message can show another time stamp
    // after the mode changes.
    out.timestamp = message->getTimestamp(m_client.chatHistory().timestampMode());
    // Membership of the joined friend channel is not known to the client
    // yet (the friend-channel state comes with the social packets).
    out.senderKind = message->isFromFriend(m_client.entityServices()) ? 1 : 0;
    out.senderRank = message->m_senderChannelRank;
    return true;
}

bool ClientScriptServices::chatMessageAt(std::int32_t type, std::int32_t index,
                                         ScriptChatMessage& out) {
    return view(m_client.chatHistory().getMessage(type, index).get(), out);
}

bool ClientScriptServices::chatMessageById(std::int32_t id, ScriptChatMessage& out) {
    return view(m_client.chatHistory().findById(id).get(), out);
}

std::int32_t ClientScriptServices::chatMessageCount(std::int32_t type) const {
    return m_client.chatHistory().getCount(type);
}

std::int32_t ClientScriptServices::nextChatMessageId(std::int32_t id) const {
    return m_client.chatHistory().getNextId(id);
}

std::int32_t ClientScriptServices::previousChatMessageId(std::int32_t id) const {
    return m_client.chatHistory().getPreviousId(id);
}

// Gives an empty string while there is no local player.
std::string ClientScriptServices::localPlayerName() const {
    const std::shared_ptr<Player> player = m_client.localPlayer();
    return player ? player->m_name.displayText() : std::string();
}

std::int32_t ClientScriptServices::chatTimestampMode() const {
    return m_client.getChatTimestampMode();
}

void ClientScriptServices::setChatTimestampMode(std::int32_t mode) {
    m_client.setChatTimestampMode(mode);
}

void ClientScriptServices::printToConsole(const std::string& text) {
    m_client.console().print(ScriptPrintLevel, text);
}

DbTableIndexCache* ClientScriptServices::dbIndexes() {
    return m_client.dbTableIndexCache();
}

}  // namespace mrth::tarnwick
