/*
 * Turns a typed chat line into the body of the public-chat packet. The parser cuts at most one
 * colour prefix and then one effect prefix off the front, and the sender writes their values as
 * bytes ahead of the Huffman-coded remainder. The text stays a view into the typed characters, so
 * those must outlive the parsed result.
 */
#include "tarnwick/morvith3/world/PublicChat.h"

#include <array>
#include <cctype>

#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"

namespace mrth::tarnwick {

namespace {

constexpr std::array<std::string_view, 12> ColourPrefixes{
    "yellow:", "red:",    "green:",  "cyan:",  "purple:", "white:",
    "flash1:", "flash2:", "flash3:", "glow1:", "glow2:",  "glow3:"};
// Effect values start at 1.
constexpr std::array<std::string_view, 5> EffectPrefixes{
    "wave:", "wave2:", "shake:", "scroll:", "slide:"};
// A chat type that carries one byte more.
constexpr std::int32_t ChatTypeWithExtra = 3;

bool startsWithFolded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char above 127 may have.
        // The prefixes themselves must be lower case.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (static_cast<char>(std::tolower(byte)) != prefix[i]) return false;
    }
    return true;
}

template <std::size_t N>
std::int32_t cutPrefix(std::string_view& text, const std::array<std::string_view, N>& prefixes,
                       std::int32_t firstValue) {
    for (std::size_t i = 0; i < N; ++i) {
        if (startsWithFolded(text, prefixes[i])) {
            text.remove_prefix(prefixes[i].size());
            return firstValue + static_cast<std::int32_t>(i);
        }
    }
    // For colours this equals the value of "yellow:", but that prefix is still cut off; effects
    // start at 1, so 0 means none.
    return 0;
}

}  // namespace

PublicChatText parsePublicChatPrefixes(std::string_view typed) {
    PublicChatText result;
    result.text = typed;
    // The order matters: "RED:wave:hi" gives colour 1, effect 1 and "hi", while "wave:red:hi"
    // gives colour 0, effect 1 and "red:hi".
    result.colour = cutPrefix(result.text, ColourPrefixes, 0);
    result.effect = cutPrefix(result.text, EffectPrefixes, 1);
    return result;
}

bool sendPublicChat(OutboundPacket& packet, HuffmanCodec& codec, std::int32_t chatType,
                    std::string_view typed, std::int32_t extra) {
    Buffer& buffer = packet.buffer();
    const std::uint64_t lengthAt = buffer.position();
    buffer.writeByte(0);  // length, filled in when sealed
    buffer.writeByte(chatType);
    const PublicChatText chat = parsePublicChatPrefixes(typed);
    buffer.writeByte(chat.colour);
    buffer.writeByte(chat.effect);
    codec.encode(buffer, chat.text);
    if (chatType == ChatTypeWithExtra) buffer.writeByte(extra);
    // Counts everything after the length byte: a start of 1 and an end of 12 make a body of 10.
    // The bytes are already in the buffer when this returns false.
    const std::uint64_t body = buffer.position() - lengthAt - 1;
    return !buffer.hasOverrun() && body <= OutboundPacket::MaxVariableByteBody;
}

}  // namespace mrth::tarnwick
