#pragma once
// Builds the bodies of the client packets the player's actions send (menu
// entries, component options, the script and social senders) and hands
// them to a sink. Each body is written once, here, so every caller sends
// the same bytes.
//
// A body that overruns its buffer, or a one-byte-length body above 255
// bytes, is logged and not sent: its length would break the server's
// framing of every later packet.
//
// Logic thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "tarnwick/morvith3/net/PacketBufferPools.h"

namespace mrth::tarnwick {

class ClientPacketSink;
class HuffmanCodec;
class OutboundPacket;

// One chosen right-click menu entry, with the selections it may use.
struct MenuAction {
    std::int32_t opcode = 0;
    // Location id, NPC or player index, or object id by the kind of entry.
    std::int32_t id = 0;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    // Ctrl held (1) or not (0).
    std::int32_t modifier = 0;
    // Interface entries: the component and its child index.
    std::int32_t componentId = -1;
    std::int32_t childIndex = -1;
    // The item picked with "use".
    std::int32_t selectionComponent = -1;
    std::int32_t selectionA = 0;
    std::int32_t selectionB = 0;
    // The spell or other target picked on an interface.
    std::int32_t targetComponent = -1;
    std::int32_t targetChild = 0;
    std::int32_t targetObject = 0;
    // NPC examine: the type after multi-NPC resolution, -1 when none.
    std::int32_t npcTypeId = -1;
};

// A clan list member as the clan senders see it.
struct ClanMemberRef {
    bool exists = false;
    std::int32_t rank = 0;
    std::string_view name;
};

class ClientPacketSender {
public:
    static constexpr int DeprioritisedOpcodeBase = 2000;
    static constexpr std::size_t MaxScriptTextBytes = 500;
    static constexpr int MinimapCheckBytes = 5;

    explicit ClientPacketSender(ClientPacketSink& sink,
                                PacketBufferPools& pools = PacketBufferPools::instance())
        : m_sink(&sink), m_pools(&pools) {}

    // The menu entry's packet; false when its opcode sends none (or the
    // packet was refused).
    bool menuAction(const MenuAction& action);
    // Component option 1..10: component, child index, object id.
    bool componentOption(int option, std::int32_t componentId, std::int32_t childIndex,
                         std::int32_t objectId);
    // 34: walk to a world tile; mode 0 plain, 1 Ctrl, 2 Shift with Ctrl.
    bool walkHere(std::int32_t worldX, std::int32_t worldY, std::int32_t mode);
    // Player options 1, 4, 6 and 7 chosen by name: the menu bodies, no Ctrl.
    bool playerOptionByName(int option, std::int32_t playerIndex);

    bool friendRankChange(std::int32_t rank, std::string_view name);  // 6
    bool chatSettings(std::int32_t publicMode, std::int32_t privateMode,
                      std::int32_t tradeMode);  // 8
    // 9: false, sending nothing, when text is not a decimal int.
    bool numberInput(std::string_view text);
    bool playerReport(std::string_view name, std::int32_t first, std::int32_t second);  // 14
    bool clanChannelMember(std::int32_t slot, std::int32_t index,
                           const ClanMemberRef& member);  // 27
    bool removeFriend(std::string_view name);             // 28
    bool friendChannelName(std::string_view name);        // 33
    bool minimapClick(std::int32_t worldX, std::int32_t worldY, std::int32_t modifier,
                      std::int32_t offsetX, std::int32_t offsetY, std::int32_t cameraYaw,
                      std::int32_t fineX, std::int32_t fineY,
                      const std::array<std::uint8_t, MinimapCheckBytes>& check);  // 37
    bool consoleText(std::string_view text);                                      // 41
    // 47: an empty name leaves the channel (empty body).
    bool friendChannelJoin(std::string_view name);
    bool itemDrag(std::int32_t draggedComponent, std::int32_t draggedChild,
                  std::int32_t draggedObject, std::int32_t dropComponent, std::int32_t dropChild,
                  std::int32_t dropObject);       // 53
    bool scriptText(std::string_view raw);        // 54
    bool worldMapView(std::int32_t packedCoord);  // 59
    bool scriptValue(std::int32_t value);         // 61
    bool addIgnore(std::string_view name);        // 71
    bool cameraKeyHeld();                         // 72
    bool removeIgnore(std::string_view name);     // 74
    bool tilePosition(std::int32_t worldX, std::int32_t worldY, std::int32_t plane,
                      std::int32_t value);     // 79
    bool scriptTextAlt(std::string_view raw);  // 81
    bool addFriend(std::string_view name);     // 82
    // 85: nothing when either text is above 500 bytes.
    bool scriptTexts(std::int32_t code, std::string_view first, std::string_view second);
    bool privateMessage(HuffmanCodec& codec, std::string_view recipient,
                        std::string_view text);                                           // 87
    bool clanMember(std::int32_t slot, std::int32_t index, const ClanMemberRef& member);  // 88
    bool clanSettingsMember(std::int32_t slot, std::int32_t index, std::int32_t flag,
                            std::string_view name);  // 89
    bool linkClick(const std::array<std::int32_t, 3>& values, std::int32_t componentId,
                   std::int32_t linkId, std::int32_t indexInParent);  // 94
    // 95: the lookup number written (the counter + 1, as a byte), or -1.
    std::int32_t hiscoreLookup(std::int32_t kind, std::string_view name);

private:
    bool nameOnly(int type, std::string_view name);
    bool clanMemberPacket(int type, std::int32_t slot, std::int32_t index,
                          const ClanMemberRef& member);
    bool playerOption(int type, std::int32_t index, std::int32_t modifier);
    bool finish(OutboundPacket& packet);

    ClientPacketSink* m_sink;
    PacketBufferPools* m_pools;
    std::int32_t m_hiscoreCounter = 0;
};

}  // namespace mrth::tarnwick
