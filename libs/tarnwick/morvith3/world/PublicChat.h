#pragma once
// The public-chat client packet: colour and effect prefixes typed before the
// text, then the Huffman-coded text.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class HuffmanCodec;
class OutboundPacket;

struct PublicChatText {
    std::int32_t colour = 0;
    std::int32_t effect = 0;
    std::string_view text;
};

// The colour prefix, then the effect prefix on what remains, matched without
// regard to ASCII case and cut off the text.
PublicChatText parsePublicChatPrefixes(std::string_view typed);

// Builds packet 16 (started by the caller) and returns true when it may be
// sent: false when the coded body does not fit its one-byte length.
[[nodiscard]] bool sendPublicChat(OutboundPacket& packet, HuffmanCodec& codec,
                                  std::int32_t chatType, std::string_view typed,
                                  std::int32_t extra);

}  // namespace mrth::tarnwick
