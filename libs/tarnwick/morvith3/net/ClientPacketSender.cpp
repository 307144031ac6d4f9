/*
 * Turns player actions into client packets and passes them to the sink. A typical sender opens a
 * PacketStart for its type, writes the fields in the order and byte form that type uses, and ends
 * in finish, which refuses the packet or returns the sink's answer. menuAction and
 * playerOptionByName meet in playerOption, and the senders that carry a single name or text meet
 * in nameOnly. Apart from the sink and pool pointers, the only state kept between calls is the
 * hiscore counter, which moves on only after a successful send.
 */
#include "tarnwick/morvith3/net/ClientPacketSender.h"

#include <charconv>

#include "core/LogManager.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"

namespace mrth::tarnwick {
namespace {

// A packet with its length bytes held open; seal fills them in.
class PacketStart {
public:
    // The placeholder has to go in before the first field, because the length stands ahead of the
    // body. VariableByte holds one byte open and VariableShort two; a fixed-size type gets none,
    // so its body starts at once.
    PacketStart(int type, PacketBufferPools& pools) : m_packet(type, pools) {
        const int size = m_packet.size();
        if (size == VariableByte) m_packet.buffer().writeByte(0);
        if (size == VariableShort) m_packet.buffer().writeShort(0);
    }
    OutboundPacket& packet() { return m_packet; }
    // The buffer is reached through the packet held here, so use the reference only while this
    // PacketStart lives. The senders keep start as a local until finish has returned.
    Buffer& body() { return m_packet.buffer(); }

private:
    OutboundPacket m_packet;
};

// Pointer and length are passed together, so the view need not be null-terminated. The script
// texts go through here as raw bytes instead of through writeString.
void WriteRaw(Buffer& body, std::string_view raw) {
    body.writeBytesTerminated(raw.data(), raw.size());
}

// Component option n's packet type.
constexpr std::array<int, 10> ComponentOptionTypes{58, 2, 75, 50, 60, 23, 17, 21, 24, 52};

}  // namespace

// Last step of every send. False means either that the body could not be framed, which is logged
// here, or that the sink did not take the packet, which is not; the caller cannot tell the two
// apart.
bool ClientPacketSender::finish(OutboundPacket& packet) {
    if (!packet.canFrame()) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "Client packet %d not sent: its %d-byte body cannot be framed",
                                   packet.type(), static_cast<int>(packet.bodyLength()));
        return false;
    }
    return m_sink->sendClientPacket(packet);
}

// Writes the three-byte body behind both menuAction and playerOptionByName. Each type carries the
// same index and modifier, but the types differ in which comes first and in the byte form, so a
// case cannot borrow another's layout unchecked. A type outside the eight listed returns false
// with nothing sent.
bool ClientPacketSender::playerOption(int type, std::int32_t index, std::int32_t modifier) {
    PacketStart start(type, *m_pools);
    Buffer& b = start.body();
    switch (type) {
        case 13:
            b.writeShort(index);
            b.writeByte128Minus(modifier);
            break;
        case 45:
            b.writeByteNeg(modifier);
            b.writeShort(index);
            break;
        case 1:
            b.writeShortLEAdd128(index);
            b.writeByteNeg(modifier);
            break;
        case 31:
            b.writeShortLEAdd128(index);
            b.writeByteNeg(modifier);
            break;
        case 35:
            b.writeByteAdd128(modifier);
            b.writeShort(index);
            break;
        case 30:
            b.writeByte(modifier);
            b.writeShortAdd128(index);
            break;
        case 73:
            b.writeShort(index);
            b.writeByte(modifier);
            break;
        case 49:
            b.writeShortAdd128(index);
            b.writeByte(modifier);
            break;
        default:
            return false;
    }
    return finish(start.packet());
}

// Goes over the opcode twice: the first switch finds the packet type, which PacketStart needs
// before any field can be written, and the second writes the fields. A new opcode belongs in both;
// with a type but no body case it reaches the second default and sends nothing.
bool ClientPacketSender::menuAction(const MenuAction& a) {
    int opcode = a.opcode;
    // Opcode 2003 becomes 3 and 3003 becomes 1003. The base comes off before any comparison below,
    // so a deprioritised entry sends the same packet as its plain form.
    if (opcode >= DeprioritisedOpcodeBase) opcode -= DeprioritisedOpcodeBase;
    const std::int32_t x = a.worldX;
    const std::int32_t y = a.worldY;
    const std::int32_t m = a.modifier;
    const std::int32_t id = a.id;

    // Player options share their bodies with the by-name sender.
    static constexpr std::array<int, 8> PlayerOptionTypes{13, 45, 1, 31, 35, 30, 73, 49};
    // Opcode 44 is entry 0 of the array, so 44 gives type 13 and 49 gives type 30. For these
    // entries id is the player index.
    if (opcode >= 44 && opcode <= 51)
        return playerOption(PlayerOptionTypes[static_cast<std::size_t>(opcode - 44)], id, m);

    int type = -1;
    switch (opcode) {
        case 1:
            type = 3;
            break;
        case 2:
            type = 7;
            break;
        case 3:
            type = 78;
            break;
        case 4:
            type = 43;
            break;
        case 5:
            type = 40;
            break;
        case 6:
            type = 32;
            break;
        case 1001:
            type = 42;
            break;
        case 7:
            type = 76;
            break;
        case 8:
            type = 48;
            break;
        case 9:
            type = 86;
            break;
        case 10:
            type = 20;
            break;
        case 11:
            type = 80;
            break;
        case 12:
            type = 68;
            break;
        case 13:
            type = 92;
            break;
        case 1003:
            // This entry sends npcTypeId instead of id. When no type was resolved the value is
            // negative, and type -1 makes the check after the switch return before a packet is
            // started.
            type = a.npcTypeId < 0 ? -1 : 91;
            break;
        case 14:
            type = 90;
            break;
        case 15:
            type = 69;
            break;
        case 16:
            type = 38;
            break;
        case 17:
            type = 44;
            break;
        case 18:
            type = 18;
            break;
        case 19:
            type = 22;
            break;
        case 20:
            type = 67;
            break;
        case 21:
            type = 11;
            break;
        case 22:
            type = 70;
            break;
        case 1002:
            type = 84;
            break;
        case 1004:
            type = 26;
            break;
        // These three opcodes share one type and a body of just the component id, so the packet
        // does not say which of them was chosen.
        case 24:
        case 28:
        case 29:
            type = 77;
            break;
        case 26:
            type = 5;
            break;
        case 30:
            type = 10;
            break;
        case 58:
            type = 57;
            break;
        default:
            return false;
    }
    if (type < 0) return false;

    PacketStart start(type, *m_pools);
    Buffer& b = start.body();
    // Field order and write method are the wire format of each type. These types all have a fixed
    // size, so the widths must add up to the table's entry: opcode 1 writes 2 + 1 + 2 + 2 + 4 + 2
    // + 2 = 15 bytes, the size of type 3.
    switch (opcode) {
        case 1:
            b.writeShort(a.selectionA);
            b.writeByte128Minus(m);
            b.writeShortAdd128(y);
            b.writeShort(x);
            b.writeIntLE(a.selectionComponent);
            b.writeShortAdd128(a.selectionB);
            b.writeShortLEAdd128(id);
            break;
        // Takes the target fields where opcode 1 takes the selection fields. Both also carry id,
        // tile and modifier, so this body comes to 15 bytes as well.
        case 2:
            b.writeByteNeg(m);
            b.writeShort(a.targetObject);
            b.writeIntIME(a.targetComponent);
            b.writeShort(x);
            b.writeShort(id);
            b.writeShortAdd128(y);
            b.writeShort(a.targetChild);
            break;
        case 3:
            b.writeByteAdd128(m);
            b.writeShortLEAdd128(id);
            b.writeShort(x);
            b.writeShortLE(y);
            break;
        case 4:
            b.writeShort(y);
            b.writeShortAdd128(x);
            b.writeShortLE(id);
            b.writeByte128Minus(m);
            break;
        case 5:
            b.writeShortLEAdd128(y);
            b.writeShortLEAdd128(id);
            b.writeShortLE(x);
            b.writeByte128Minus(m);
            break;
        case 6:
            b.writeShort(id);
            b.writeShortLEAdd128(x);
            b.writeShortAdd128(y);
            b.writeByte(m);
            break;
        case 1001:
            b.writeShortLEAdd128(id);
            b.writeByteAdd128(m);
            b.writeShort(y);
            b.writeShort(x);
            break;
        // Unlike opcode 1, this selection entry sends no tile, which leaves 2 + 2 + 1 + 2 + 4 = 11
        // bytes.
        case 7:
            b.writeShortLE(a.selectionB);
            b.writeShortLEAdd128(a.selectionA);
            b.writeByteNeg(m);
            b.writeShort(id);
            b.writeIntLE(a.selectionComponent);
            break;
        case 8:
            b.writeShortLE(a.targetChild);
            b.writeShortAdd128(id);
            b.writeShort(a.targetObject);
            b.writeByte128Minus(m);
            b.writeIntIME(a.targetComponent);
            break;
        // Opcodes 9 to 13 send only id and modifier, three bytes each, with the order and byte
        // form depending on the type.
        case 9:
            b.writeShort(id);
            b.writeByteNeg(m);
            break;
        case 10:
            b.writeByte128Minus(m);
            b.writeShortLE(id);
            break;
        case 11:
            b.writeByteAdd128(m);
            b.writeShort(id);
            break;
        case 12:
            b.writeShort(id);
            b.writeByteNeg(m);
            break;
        case 13:
            b.writeShort(id);
            b.writeByte128Minus(m);
            break;
        case 1003:
            b.writeShortLEAdd128(a.npcTypeId);
            break;
        case 14:
            b.writeByte128Minus(m);
            b.writeShortAdd128(a.selectionA);
            b.writeIntLE(a.selectionComponent);
            b.writeShortLE(a.selectionB);
            b.writeShortLEAdd128(id);
            break;
        case 15:
            b.writeByte128Minus(m);
            b.writeShortLEAdd128(a.targetChild);
            b.writeShortLE(a.targetObject);
            b.writeIntME(a.targetComponent);
            b.writeShortLEAdd128(id);
            break;
        case 16:
            b.writeIntME(a.selectionComponent);
            b.writeByteNeg(m);
            b.writeShortLE(x);
            b.writeShortLEAdd128(y);
            b.writeShortAdd128(a.selectionA);
            b.writeShortLEAdd128(a.selectionB);
            b.writeShortLE(id);
            break;
        case 17:
            b.writeShortLE(x);
            b.writeInt(a.targetComponent);
            b.writeShortLE(a.targetChild);
            b.writeShortLE(a.targetObject);
            b.writeShortLEAdd128(id);
            b.writeShort(y);
            b.writeByte128Minus(m);
            break;
        // Opcodes 18 to 22 carry id, tile and modifier just as 3 to 6 do, yet no two of them write
        // the fields alike. Copying one case to serve another would keep the size right and still
        // garble the values.
        case 18:
            b.writeShortAdd128(x);
            b.writeShort(y);
            b.writeByteAdd128(m);
            b.writeShortAdd128(id);
            break;
        case 19:
            b.writeShortLEAdd128(id);
            b.writeShortAdd128(y);
            b.writeShortLE(x);
            b.writeByte(m);
            break;
        case 20:
            b.writeShortAdd128(y);
            b.writeByteNeg(m);
            b.writeShortAdd128(id);
            b.writeShortAdd128(x);
            break;
        case 21:
            b.writeShortAdd128(x);
            b.writeShortLE(id);
            b.writeShortLEAdd128(y);
            b.writeByte(m);
            break;
        case 22:
            b.writeByteAdd128(m);
            b.writeShort(y);
            b.writeShortLE(x);
            b.writeShortAdd128(id);
            break;
        case 1002:
            b.writeShortLE(id);
            break;
        case 1004:
            b.writeShortLEAdd128(id);
            b.writeShort(y);
            b.writeShortLE(x);
            break;
        case 24:
        case 28:
        case 29:
            b.writeInt(a.componentId);
            break;
        // Type 5 has a zero-byte body, so there is nothing to write; the break still leads to
        // finish, and the packet is sent.
        case 26:
            break;
        case 30:
            b.writeShort(a.childIndex);
            b.writeIntME(a.componentId);
            break;
        // The one entry that sends a target together with componentId and childIndex: 2 + 2 + 2 +
        // 2 + 4 + 4 = 16 bytes.
        case 58:
            b.writeShort(a.targetObject);
            b.writeShortAdd128(id);
            b.writeShortLEAdd128(a.targetChild);
            b.writeShort(a.childIndex);
            b.writeIntLE(a.componentId);
            b.writeIntME(a.targetComponent);
            break;
        default:
            return false;
    }
    return finish(start.packet());
}

bool ClientPacketSender::componentOption(int option, std::int32_t componentId,
                                         std::int32_t childIndex, std::int32_t objectId) {
    // Options count from 1 and the array from 0, so option 3 reads entry 2, type 75. The check
    // keeps 0 and 11 from indexing outside the array.
    if (option < 1 || option > static_cast<int>(ComponentOptionTypes.size())) return false;
    PacketStart start(ComponentOptionTypes[static_cast<std::size_t>(option - 1)], *m_pools);
    // All ten option types share this body of 4 + 2 + 2 = 8 bytes, which is the size the table
    // gives each of them.
    start.body().writeInt(componentId);
    start.body().writeShort(childIndex);
    start.body().writeShort(objectId);
    return finish(start.packet());
}

// An option number picks the type at the same place in menuAction's player list: option 1 gives
// 13, option 4 gives 31 and option 7 gives 73. Numbers other than the four listed send nothing.
bool ClientPacketSender::playerOptionByName(int option, std::int32_t playerIndex) {
    switch (option) {
        case 1:
            return playerOption(13, playerIndex, 0);
        case 4:
            return playerOption(31, playerIndex, 0);
        case 6:
            return playerOption(30, playerIndex, 0);
        case 7:
            return playerOption(73, playerIndex, 0);
        default:
            return false;
    }
}

// Common body of the six senders below that carry one string and nothing else; the type alone
// tells them apart.
bool ClientPacketSender::nameOnly(int type, std::string_view name) {
    PacketStart start(type, *m_pools);
    start.body().writeString(name);
    return finish(start.packet());
}

bool ClientPacketSender::friendRankChange(std::int32_t rank, std::string_view name) {
    PacketStart start(6, *m_pools);
    start.body().writeByte128Minus(rank);
    start.body().writeString(name);
    return finish(start.packet());
}

bool ClientPacketSender::chatSettings(std::int32_t publicMode, std::int32_t privateMode,
                                      std::int32_t tradeMode) {
    PacketStart start(8, *m_pools);
    start.body().writeByte(publicMode);
    start.body().writeByte(privateMode);
    start.body().writeByte(tradeMode);
    return finish(start.packet());
}

bool ClientPacketSender::numberInput(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be consumed: "12a" stops at the letter and leaves ptr short of end,
    // and "2147483648" sets ec because it does not fit an int. from_chars takes a leading minus
    // but neither a plus sign nor leading spaces, so those are refused too.
    if (text.empty() || ec != std::errc() || ptr != end) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Number input is not a number");
        return false;
    }
    PacketStart start(9, *m_pools);
    start.body().writeInt(value);
    return finish(start.packet());
}

bool ClientPacketSender::playerReport(std::string_view name, std::int32_t first,
                                      std::int32_t second) {
    PacketStart start(14, *m_pools);
    start.body().writeString(name);
    // Callers count first from 1 and the packet counts from 0, so 1 goes out as 0; second is
    // written as given.
    start.body().writeByte(first - 1);
    start.body().writeByte(second);
    return finish(start.packet());
}

bool ClientPacketSender::clanMemberPacket(int type, std::int32_t slot, std::int32_t index,
                                          const ClanMemberRef& member) {
    // Only a member that exists and has rank -1 is sent. A default ClanMemberRef fails on both
    // counts, so a lookup that found nothing can be passed on as it is.
    if (!member.exists || member.rank != -1) return false;
    PacketStart start(type, *m_pools);
    start.body().writeByte(slot);
    start.body().writeShort(index);
    start.body().writeString(member.name);
    return finish(start.packet());
}

// Differs from clanMember only in the packet type; both rely on clanMemberPacket for the member
// check and the body.
bool ClientPacketSender::clanChannelMember(std::int32_t slot, std::int32_t index,
                                           const ClanMemberRef& member) {
    return clanMemberPacket(27, slot, index, member);
}

bool ClientPacketSender::clanMember(std::int32_t slot, std::int32_t index,
                                    const ClanMemberRef& member) {
    return clanMemberPacket(88, slot, index, member);
}

bool ClientPacketSender::removeFriend(std::string_view name) {
    return nameOnly(28, name);
}
bool ClientPacketSender::friendChannelName(std::string_view name) {
    return nameOnly(33, name);
}
bool ClientPacketSender::consoleText(std::string_view text) {
    return nameOnly(41, text);
}
bool ClientPacketSender::addIgnore(std::string_view name) {
    return nameOnly(71, name);
}
bool ClientPacketSender::removeIgnore(std::string_view name) {
    return nameOnly(74, name);
}
bool ClientPacketSender::addFriend(std::string_view name) {
    return nameOnly(82, name);
}

bool ClientPacketSender::walkHere(std::int32_t worldX, std::int32_t worldY, std::int32_t mode) {
    PacketStart start(34, *m_pools);
    Buffer& b = start.body();
    // Y goes before X and in a different byte form. minimapClick opens its body with the same
    // three fields written the same way.
    b.writeShortAdd128(worldY);
    b.writeShort(worldX);
    b.writeByteAdd128(mode);
    return finish(start.packet());
}

bool ClientPacketSender::minimapClick(std::int32_t worldX, std::int32_t worldY,
                                      std::int32_t modifier, std::int32_t offsetX,
                                      std::int32_t offsetY, std::int32_t cameraYaw,
                                      std::int32_t fineX, std::int32_t fineY,
                                      const std::array<std::uint8_t, MinimapCheckBytes>& check) {
    PacketStart start(37, *m_pools);
    Buffer& b = start.body();
    b.writeShortAdd128(worldY);
    b.writeShort(worldX);
    b.writeByteAdd128(modifier);
    b.writeByte(offsetX);
    b.writeByte(offsetY);
    b.writeShort(cameraYaw);
    // The check bytes are split: entries 0 to 3 go before the fine position and entry 4 closes the
    // body. The body comes to 18 bytes, and its type is VariableByte, so the length is sent with
    // it.
    for (int i = 0; i < 4; ++i) b.writeByte(check[static_cast<std::size_t>(i)]);
    b.writeShort(fineX);
    b.writeShort(fineY);
    b.writeByte(check[4]);
    return finish(start.packet());
}

bool ClientPacketSender::friendChannelJoin(std::string_view name) {
    PacketStart start(47, *m_pools);
    // Skipping writeString keeps the body at zero bytes, which is what means leaving; an empty
    // string must not be written in its place.
    if (!name.empty()) start.body().writeString(name);
    return finish(start.packet());
}

bool ClientPacketSender::itemDrag(std::int32_t draggedComponent, std::int32_t draggedChild,
                                  std::int32_t draggedObject, std::int32_t dropComponent,
                                  std::int32_t dropChild, std::int32_t dropObject) {
    PacketStart start(53, *m_pools);
    Buffer& b = start.body();
    // Drop and dragged fields are interleaved, and the two sides use different byte forms for the
    // child and object. Swapping arguments still gives a valid 16-byte body, so a mix-up here
    // would not be caught by the size.
    b.writeIntLE(dropComponent);
    b.writeShortAdd128(draggedObject);
    b.writeIntLE(draggedComponent);
    b.writeShortLEAdd128(dropChild);
    b.writeShortLEAdd128(dropObject);
    b.writeShortLE(draggedChild);
    return finish(start.packet());
}

bool ClientPacketSender::scriptText(std::string_view raw) {
    PacketStart start(54, *m_pools);
    WriteRaw(start.body(), raw);
    return finish(start.packet());
}

// Same raw body as scriptText, sent under type 81.
bool ClientPacketSender::scriptTextAlt(std::string_view raw) {
    PacketStart start(81, *m_pools);
    WriteRaw(start.body(), raw);
    return finish(start.packet());
}

bool ClientPacketSender::worldMapView(std::int32_t packedCoord) {
    PacketStart start(59, *m_pools);
    start.body().writeIntLE(packedCoord);
    return finish(start.packet());
}

bool ClientPacketSender::scriptValue(std::int32_t value) {
    PacketStart start(61, *m_pools);
    // The body is two bytes, so only values that fit 16 bits arrive whole.
    start.body().writeShort(value);
    return finish(start.packet());
}

// The body is empty and the packet type is the whole message, so the packet goes straight to
// finish.
bool ClientPacketSender::cameraKeyHeld() {
    PacketStart start(72, *m_pools);
    return finish(start.packet());
}

bool ClientPacketSender::tilePosition(std::int32_t worldX, std::int32_t worldY, std::int32_t plane,
                                      std::int32_t value) {
    PacketStart start(79, *m_pools);
    // The tile is split: X opens the body as a plain short and Y closes it in the add-128 form,
    // with plane and value between them, 2 + 1 + 4 + 2 = 9 bytes in all.
    start.body().writeShort(worldX);
    start.body().writeByte128Minus(plane);
    start.body().writeIntME(value);
    start.body().writeShortAdd128(worldY);
    return finish(start.packet());
}

bool ClientPacketSender::scriptTexts(std::int32_t code, std::string_view first,
                                     std::string_view second) {
    // Both sizes are checked before a packet is started, and exactly 500 bytes still passes. Two
    // texts of that size are far beyond a one-byte length, which type 85 allows for by being
    // VariableShort.
    if (first.size() > MaxScriptTextBytes || second.size() > MaxScriptTextBytes) return false;
    PacketStart start(85, *m_pools);
    start.body().writeByte128Minus(code);
    // The second text goes ahead of the first on the wire, the reverse of the parameter order.
    WriteRaw(start.body(), second);
    WriteRaw(start.body(), first);
    return finish(start.packet());
}

bool ClientPacketSender::privateMessage(HuffmanCodec& codec, std::string_view recipient,
                                        std::string_view text) {
    // Without its tables the codec cannot encode, so this returns before a packet is started and
    // the message is not queued; the caller has to try again.
    if (!codec.ensureLoaded()) return false;
    PacketStart start(87, *m_pools);
    start.body().writeString(recipient);
    // The recipient is already in the buffer at this point. Returning here drops the started
    // packet without reaching finish, so a recipient with no text is not sent.
    if (codec.encode(start.body(), text) == 0) return false;
    return finish(start.packet());
}

// Unlike the senders built on clanMemberPacket, this one makes no check on the member; slot,
// index, flag and name go out as passed.
bool ClientPacketSender::clanSettingsMember(std::int32_t slot, std::int32_t index,
                                            std::int32_t flag, std::string_view name) {
    PacketStart start(89, *m_pools);
    start.body().writeByte(slot);
    start.body().writeShort(index);
    start.body().writeByte(flag);
    start.body().writeString(name);
    return finish(start.packet());
}

bool ClientPacketSender::linkClick(const std::array<std::int32_t, 3>& values,
                                   std::int32_t componentId, std::int32_t linkId,
                                   std::int32_t indexInParent) {
    PacketStart start(94, *m_pools);
    Buffer& b = start.body();
    // The three values are neither in array order nor next to each other: entry 1, entry 0, then
    // entry 2 after the component id, each in its own byte form. Five ints and a short make the 22
    // bytes of type 94.
    b.writeIntIME(values[1]);
    b.writeInt(values[0]);
    b.writeInt(componentId);
    b.writeIntME(values[2]);
    b.writeIntME(linkId);
    b.writeShort(indexInParent);
    return finish(start.packet());
}

std::int32_t ClientPacketSender::hiscoreLookup(std::int32_t kind, std::string_view name) {
    // The number wraps within a byte: the first lookup gets 1, and after 255 comes 0. Zero is
    // therefore a valid result, and callers must test for -1 to detect failure.
    const std::int32_t number = (m_hiscoreCounter + 1) & 0xFF;
    PacketStart start(95, *m_pools);
    start.body().writeByte(number);
    // Kinds above 1 move up by one, so 0 and 1 stay as they are, 2 goes out as 3 and 3 as 4; the
    // value 2 is not written for any kind.
    start.body().writeByte((kind > 1 ? 1 : 0) + kind);
    start.body().writeString(name);
    // The counter is stored only after the send succeeds, so a refused lookup uses up no number
    // and the next call tries the same one.
    if (!finish(start.packet())) return -1;
    m_hiscoreCounter = number;
    return number;
}

}  // namespace mrth::tarnwick
