/*
 * Builds the bodies of server packets, each returned as a pair of type number and body bytes, with
 * no length or framing added. Most builders size a Buffer for the largest body their arguments can
 * give and pass a lambda to buildPacket, which runs it and keeps just the bytes written. Field
 * order and byte order change from packet to packet, so each sequence of writes is the wire layout
 * itself and must match what the reader expects. The functions share no state; those that carry
 * chat text compress it with the codec their caller passes in. interfaceSampleSet strings many of
 * the builders together into one list with fixed values.
 */
#include "gameserver/InterfacePacketEncoder.h"

#include "gameserver/ClanRecords.h"
#include "gameserver/SampleClans.h"
#include "gameserver/TradingPostRecords.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace mrth::test::serverpacket {
namespace {

using tarnwick::Buffer;
using tarnwick::HuffmanCodec;

// Room for any text the codec writes: its count prefix and at most 4 bytes
// a character.
constexpr std::size_t HuffmanRoom = 8;

// Copies the buffer only up to its position, so room counted too generously never reaches the
// packet. The lambdas can capture by reference because write runs before this returns.
template <typename Write>
ServerPacket buildPacket(int type, std::size_t room, Write write) {
    Buffer body(room);
    write(body);
    return {type, std::vector<std::uint8_t>(body.data(), body.data() + body.position())};
}

// The 11 characters of "hello there" get 8 + 44 = 52 bytes of room.
std::size_t huffmanRoom(const std::string& text) {
    return HuffmanRoom + text.size() * 4;
}

// Values 0 to 127 take one byte. Larger ones take two with the top bit set, so the first byte
// tells a reader which form it has: 200 becomes 0x80C8. Bit 15 is the mark, so 32767 is the
// largest value that can be told apart.
void writeSmart(Buffer& b, int value) {
    if (value < 128)
        b.writeByte(value);
    else
        b.writeShort(value | 0x8000);
}

void writeBytes(Buffer& b, const std::vector<std::uint8_t>& bytes) {
    // data() of an empty vector may be null, so an empty one is not passed on.
    if (!bytes.empty()) b.appendBytes(bytes.data(), bytes.size());
}

ServerPacket bytesPacket(int type, const std::vector<std::uint8_t>& bytes) {
    return {type, bytes};
}

ServerPacket intPacket(int type, std::int32_t value) {
    return buildPacket(type, 4, [&](Buffer& b) { b.writeInt(value); });
}

}  // namespace

// A slot's number is its position in the vector; the slot field of each element is not read. Empty
// slots must therefore be in the vector too, or those after them would move down.
ServerPacket fullInventory(std::int32_t key, int inventory,
                           const std::vector<InventorySlot>& slots) {
    return buildPacket(9, 8 + slots.size() * 7, [&](Buffer& b) {
        b.writeInt(key);
        b.writeShort(inventory);
        b.writeShort(static_cast<int>(slots.size()));
        for (const InventorySlot& slot : slots) {
            // The byte 255 announces a four-byte count, so a count of exactly 255 needs the long
            // form as well: 254 is one byte, 255 is five. Negative counts also take the long form,
            // which keeps their sign.
            if (slot.count >= 255 || slot.count < 0) {
                b.writeByte(255);
                b.writeIntLE(slot.count);
            } else {
                b.writeByte(slot.count);
            }
            b.writeShortLE(slot.object);
        }
    });
}

// Each entry names its own slot, so untouched slots can be left out. No entry count is written:
// the list ends where the body ends.
ServerPacket partialInventory(std::int32_t key, int inventory,
                              const std::vector<InventorySlot>& slots) {
    return buildPacket(33, 6 + slots.size() * 9, [&](Buffer& b) {
        b.writeInt(key);
        b.writeShort(inventory);
        for (const InventorySlot& slot : slots) {
            writeSmart(b, slot.slot);
            b.writeShort(slot.object);
            // Object 0 ends the entry early, with no count after it. Emptying slot 200 takes four
            // bytes: 80 C8 for the slot, 00 00 for the object.
            if (slot.object == 0) continue;
            if (slot.count >= 255 || slot.count < 0) {
                b.writeByte(255);
                // The long count is written with writeInt here but with writeIntLE in
                // fullInventory; the two loops cannot share this code as it stands.
                b.writeInt(slot.count);
            } else {
                b.writeByte(slot.count);
            }
        }
    });
}

ServerPacket deleteInventory(int inventory) {
    return buildPacket(81, 2, [&](Buffer& b) { b.writeShort(inventory); });
}

// The value has one byte here; one that needs more goes through varpInt, which also writes the id
// in another byte order.
ServerPacket varpByte(int id, int value) {
    return buildPacket(95, 3, [&](Buffer& b) {
        b.writeShortAdd128(id);
        b.writeByte(value);
    });
}

ServerPacket varpInt(int id, std::int32_t value) {
    return buildPacket(67, 6, [&](Buffer& b) {
        b.writeShortLEAdd128(id);
        b.writeIntME(value);
    });
}

// The type number is the whole message, as in the other builders that return an empty body.
ServerPacket resetVarps() {
    return {69, {}};
}

ServerPacket syncVarps() {
    return {83, {}};
}

ServerPacket stat(int stat, int level, std::int32_t experience) {
    return buildPacket(78, 6, [&](Buffer& b) {
        b.writeByteAdd128(stat);
        b.writeByteAdd128(level);
        b.writeIntIME(experience);
    });
}

ServerPacket countdown(int ticks) {
    return buildPacket(4, 2, [&](Buffer& b) { b.writeShortLEAdd128(ticks); });
}

ServerPacket value56(int value) {
    return buildPacket(56, 2, [&](Buffer& b) { b.writeShort(value); });
}

ServerPacket value27(int value) {
    return buildPacket(27, 2, [&](Buffer& b) { b.writeShort(value); });
}

// Carries the first and third settings only; the second travels in chatSetting2's packet.
ServerPacket chatSettings(int first, int third) {
    return buildPacket(10, 2, [&](Buffer& b) {
        b.writeByteAdd128(first);
        b.writeByte(third);
    });
}

ServerPacket chatSetting2(int second) {
    return buildPacket(59, 1, [&](Buffer& b) { b.writeByte(second); });
}

// The signature lists the argument kinds in call order, but the values follow from last to first,
// and the script id closes the body. For 9000 with the arguments 4 and "sample" that is "is",
// "sample", 4, 9000.
ServerPacket runScript(std::int32_t scriptId, const std::vector<ScriptArgument>& args) {
    std::string signature;
    // Four bytes for the script id and one for the signature's end, with one to spare. The
    // arguments 4 and "sample" add 4 + 7, and their signature 2, making 19 for a body of 18.
    std::size_t room = 6;
    for (const ScriptArgument& arg : args) {
        signature += arg.isString ? 's' : 'i';
        room += arg.isString ? arg.text.size() + 1 : 4;
    }
    room += signature.size();
    return buildPacket(94, room, [&](Buffer& b) {
        b.writeString(signature);
        // The index is compared before it is lowered, so it runs from size - 1 to 0 without
        // wrapping below zero, and an empty list skips the loop.
        for (std::size_t i = args.size(); i-- > 0;) {
            if (args[i].isString)
                b.writeString(args[i].text);
            else
                b.writeInt(args[i].number);
        }
        b.writeInt(scriptId);
    });
}

// The body has no mark for the value's kind or length, so the reader must know from the id whether
// to expect a number or text.
ServerPacket typedVar(int id, const std::vector<std::uint8_t>& value) {
    return buildPacket(75, 2 + value.size(), [&](Buffer& b) {
        b.writeShort(id);
        writeBytes(b, value);
    });
}

// Borrows a packet builder for its bytes; the type 0 is thrown away with the rest of the pair.
std::vector<std::uint8_t> typedIntValue(std::int32_t value) {
    return intPacket(0, value).second;
}

std::vector<std::uint8_t> typedTextValue(const std::string& text) {
    return buildPacket(0, text.size() + 1, [&](Buffer& b) { b.writeString(text); }).second;
}

ServerPacket createTypedVars() {
    return {99, {}};
}

ServerPacket dropTypedVars() {
    return {104, {}};
}

ServerPacket privateMessage(HuffmanCodec& codec, const std::string& sender, int idHigh, int idLow,
                            int rank, const std::string& text) {
    // The 7 is the name's end (1), idHigh (2), idLow (3) and rank (1).
    return buildPacket(45, sender.size() + 7 + huffmanRoom(text), [&](Buffer& b) {
        b.writeString(sender);
        b.writeShort(idHigh);
        b.writeMedium(idLow);
        b.writeByte(rank);
        (void)codec.encode(b, text);
    });
}

// Unlike privateMessage this carries neither message id nor rank, only the name and the text.
ServerPacket privateEcho(HuffmanCodec& codec, const std::string& recipient,
                         const std::string& text) {
    return buildPacket(97, recipient.size() + 1 + huffmanRoom(text), [&](Buffer& b) {
        b.writeString(recipient);
        (void)codec.encode(b, text);
    });
}

ServerPacket channelMessage(HuffmanCodec& codec, const std::string& sender, std::int64_t channel,
                            int idHigh, int idLow, int rank, const std::string& text) {
    // The 15 is the name's end (1), channel (8), idHigh (2), idLow (3) and rank (1).
    return buildPacket(65, sender.size() + 15 + huffmanRoom(text), [&](Buffer& b) {
        b.writeString(sender);
        b.writeLong(channel);
        b.writeShort(idHigh);
        b.writeMedium(idLow);
        b.writeByte(rank);
        (void)codec.encode(b, text);
    });
}

ServerPacket clanMessage(HuffmanCodec& codec, int slotByte, const std::string& sender, int idHigh,
                         int idLow, int rank, const std::string& text) {
    return buildPacket(35, sender.size() + 8 + huffmanRoom(text), [&](Buffer& b) {
        b.writeByte(slotByte);
        b.writeString(sender);
        b.writeShort(idHigh);
        b.writeMedium(idLow);
        b.writeByte(rank);
        (void)codec.encode(b, text);
    });
}

// Has the slot byte and message id of clanMessage, but no sender and no rank.
ServerPacket clanSystemMessage(HuffmanCodec& codec, int slotByte, int idHigh, int idLow,
                               const std::string& text) {
    return buildPacket(84, 6 + huffmanRoom(text), [&](Buffer& b) {
        b.writeByte(slotByte);
        b.writeShort(idHigh);
        b.writeMedium(idLow);
        (void)codec.encode(b, text);
    });
}

ServerPacket gameMessage(int type, const std::optional<std::string>& sender,
                         const std::string& text) {
    const std::size_t room = 4 + (sender ? sender->size() + 1 : 0) + text.size() + 1;
    return buildPacket(102, room, [&](Buffer& b) {
        writeSmart(b, type);
        // An absent sender and an empty one differ on the wire: nullopt gives flag 0 and no
        // string, an empty string gives flag 1 and a string of no characters.
        b.writeByte(sender ? 1 : 0);
        if (sender) b.writeString(*sender);
        b.writeString(text);
    });
}

ServerPacket droppedText(const std::string& text) {
    return buildPacket(20, text.size() + 1, [&](Buffer& b) { b.writeString(text); });
}

// Gives each of the 256 byte values an 8-bit code. That uses up the code space exactly (256 / 2^8
// = 1), and coded text takes one byte per character.
std::vector<std::uint8_t> plainHuffmanLengths() {
    return std::vector<std::uint8_t>(256, 8);
}

ServerPacket friendList(const std::vector<std::uint8_t>& entries) {
    return bytesPacket(90, entries);
}

ServerPacket friendListLoading() {
    return {49, {}};
}

ServerPacket ignoreList(const std::vector<std::uint8_t>& entries) {
    return bytesPacket(23, entries);
}

// Version 2 goes out as type 15 and any other as type 103. The version changes nothing else, so
// the caller must have encoded the channel to suit it.
ServerPacket friendChannel(int version, const std::vector<std::uint8_t>& channel) {
    return bytesPacket(version == 2 ? 15 : 103, channel);
}

ServerPacket friendChannelChange(const std::vector<std::uint8_t>& change) {
    return bytesPacket(89, change);
}

// One layout serves several packet types, so the caller names the type. With no bytes the body is
// the slot byte alone.
ServerPacket clanPacket(int type, int slotByte, const std::vector<std::uint8_t>& bytes) {
    return buildPacket(type, 1 + bytes.size(), [&](Buffer& b) {
        b.writeByte(slotByte);
        writeBytes(b, bytes);
    });
}

ServerPacket hiscoreReply(int number, int status, const std::vector<std::uint8_t>& results,
                          const std::string& error) {
    return buildPacket(107, 2 + results.size() + error.size() + 1, [&](Buffer& b) {
        b.writeByte(number);
        b.writeByte(status);
        // Results go out only with status 0 and the error only with status 1. Any other status
        // ends the body after two bytes, whatever was passed: number 3 with status 2 is 03 02.
        if (status == 0) writeBytes(b, results);
        if (status == 1) b.writeString(error);
    });
}

ServerPacket offerList(std::optional<std::int64_t> serverTime,
                       const std::vector<std::uint8_t>& offers) {
    return buildPacket(43, 9 + offers.size(), [&](Buffer& b) {
        b.writeByte(serverTime ? 1 : 0);
        // Leaves only the lambda: without a server time the packet is still built, its body the
        // single byte 0, and the offers are dropped even when given.
        if (!serverTime) return;
        b.writeLong(*serverTime);
        writeBytes(b, offers);
    });
}

ServerPacket offerSlot(int slot, int status, const std::vector<std::uint8_t>& offer) {
    return buildPacket(68, 20, [&](Buffer& b) {
        b.writeByte(slot);
        b.writeByte(status);
        // The offer field is 18 bytes whatever its input: a shorter offer is filled up with zeros,
        // a longer one is cut, and an empty one gives 18 zeros.
        for (std::size_t i = 0; i < 18; ++i) b.writeByte(i < offer.size() ? offer[i] : 0);
    });
}

ServerPacket rootInterface(int interfaceId) {
    return buildPacket(46, 2, [&](Buffer& b) { b.writeShort(interfaceId); });
}

ServerPacket interfaceState(int root, const std::vector<SubInterfaceEntry>& entries,
                            const std::vector<ComponentFlagGroup>& flags) {
    return buildPacket(37, 4 + entries.size() * 7 + flags.size() * 12, [&](Buffer& b) {
        b.writeShort(root);
        // Only the sub-interface entries are counted. The flag groups after them have no count, so
        // a reader takes 12 bytes at a time until the body ends.
        b.writeShort(static_cast<int>(entries.size()));
        for (const SubInterfaceEntry& entry : entries) {
            b.writeInt(entry.component);
            b.writeShort(entry.interfaceId);
            b.writeByte(entry.type);
        }
        for (const ComponentFlagGroup& group : flags) {
            b.writeInt(group.component);
            b.writeShort(group.first);
            b.writeShort(group.last);
            b.writeInt(group.flags);
        }
    });
}

ServerPacket openInterface(int type, std::int32_t component, int interfaceId) {
    return buildPacket(61, 7, [&](Buffer& b) {
        b.writeByteNeg(type);
        b.writeInt(component);
        b.writeShortLE(interfaceId);
    });
}

ServerPacket closeInterface(std::int32_t component) {
    return intPacket(64, component);
}

// The two components use different byte orders, so each write has to stay paired with its own
// argument.
ServerPacket moveInterface(std::int32_t from, std::int32_t to) {
    return buildPacket(55, 8, [&](Buffer& b) {
        b.writeIntLE(from);
        b.writeIntIME(to);
    });
}

ServerPacket refreshRootInterface() {
    return {39, {}};
}

ServerPacket componentFlags(std::int32_t component, std::int32_t flags, int first, int last) {
    return buildPacket(47, 12, [&](Buffer& b) {
        b.writeInt(component);
        b.writeIntLE(flags);
        // The mask keeps the low 16 bits, so a bound of -1 is handed on as 65535.
        b.writeShortAdd128(first & 0xFFFF);
        b.writeShortLEAdd128(last & 0xFFFF);
    });
}

ServerPacket componentHidden(std::int32_t component, bool hidden) {
    return buildPacket(106, 5, [&](Buffer& b) {
        b.writeByteAdd128(hidden ? 1 : 0);
        b.writeInt(component);
    });
}

ServerPacket componentText(std::int32_t component, const std::string& text) {
    return buildPacket(98, text.size() + 5, [&](Buffer& b) {
        b.writeString(text);
        b.writeIntIME(component);
    });
}

ServerPacket componentColour(std::int32_t component, int colour15) {
    return buildPacket(8, 6, [&](Buffer& b) {
        b.writeShortLE(colour15);
        b.writeIntLE(component);
    });
}

ServerPacket componentPosition(std::int32_t component, int x, int y) {
    return buildPacket(92, 8, [&](Buffer& b) {
        b.writeIntLE(component);
        // Negative positions pass as their low 16 bits: -5 becomes 65531, which a reader must take
        // as signed to get -5 back.
        b.writeShortLEAdd128(x & 0xFFFF);
        b.writeShort(y & 0xFFFF);
    });
}

ServerPacket componentScroll(std::int32_t component, int scroll) {
    return buildPacket(48, 6, [&](Buffer& b) {
        b.writeIntIME(component);
        b.writeShortAdd128(scroll);
    });
}

// Three packets carry the same two fields, each in its own order and byte order, and the type
// picks the layout. Every type other than 19 and 57 gets the last one, so pass only a type that
// uses it.
ServerPacket componentModel(int type, std::int32_t component, int model) {
    return buildPacket(type, 6, [&](Buffer& b) {
        if (type == 19) {
            b.writeInt(component);
            b.writeShortAdd128(model);
        } else if (type == 57) {
            b.writeShortLEAdd128(model);
            b.writeIntIME(component);
        } else {
            b.writeShortLE(model);
            b.writeInt(component);
        }
    });
}

ServerPacket componentPlayerModel(std::int32_t component) {
    return buildPacket(53, 4, [&](Buffer& b) { b.writeIntIME(component); });
}

ServerPacket componentSequence(std::int32_t component, int sequence) {
    return buildPacket(60, 6, [&](Buffer& b) {
        b.writeIntME(component);
        b.writeShortAdd128(sequence & 0xFFFF);
    });
}

// The wire order is rotationX, zoom, component, rotationY, which is not the parameter order, and
// the two rotations differ in byte order.
ServerPacket componentModelView(std::int32_t component, int rotationX, int rotationY, int zoom) {
    return buildPacket(74, 10, [&](Buffer& b) {
        b.writeShort(rotationX);
        b.writeShort(zoom);
        b.writeIntME(component);
        b.writeShortLE(rotationY);
    });
}

// ySpeed is written before xSpeed, the reverse of the parameters.
ServerPacket componentRotationSpeed(std::int32_t component, int xSpeed, int ySpeed) {
    return buildPacket(38, 8, [&](Buffer& b) {
        b.writeShortLE(ySpeed);
        b.writeShortAdd128(xSpeed);
        b.writeInt(component);
    });
}

ServerPacket componentObject(std::int32_t component, std::int32_t count, int object) {
    return buildPacket(105, 10, [&](Buffer& b) {
        b.writeIntIME(component);
        // The count takes four bytes whatever its size; the one-byte short form of the inventory
        // packets is not used here.
        b.writeIntME(count);
        b.writeShort(object & 0xFFFF);
    });
}

ServerPacket componentClearSlots(std::int32_t component) {
    return buildPacket(85, 4, [&](Buffer& b) { b.writeIntIME(component); });
}

ServerPacket playerOption(const std::string& text, int slot, int flag) {
    return buildPacket(54, text.size() + 3, [&](Buffer& b) {
        b.writeString(text);
        b.writeByteAdd128(slot);
        b.writeByte(flag);
    });
}

// The order counts for a client that applies the packets in turn: inventory 94 is filled before it
// is deleted, the typed variables are created before they are set, and the clan channel and clan
// settings each come whole before their delta, under the same slot byte.
std::vector<ServerPacket> interfaceSampleSet(HuffmanCodec& codec) {
    // The first private message stands twice with the same id, 1 and 100, so a client that tells
    // messages apart by id meets a repeat.
    return {
        fullInventory(-1, 93, {{0, 996, 250}, {0, 0, 0}, {0, 1043, 1000}}),
        partialInventory(-70001, 5, {{3, 11, 7}, {200, 0, 0}}),
        fullInventory(-1, 94, {{0, 12, 1}}),
        deleteInventory(94),
        varpByte(7, 0xFF),
        varpInt(1, 0x12345678),
        stat(0, 12, 83),
        stat(3, 99, 13034431),
        countdown(100),
        value56(2500),
        value27(-3),
        chatSettings(1, 2),
        chatSetting2(5),
        runScript(9000, {{false, 4, {}}, {true, 0, "sample"}}),
        createTypedVars(),
        typedVar(1, typedIntValue(77)),
        typedVar(2, typedTextValue("typed text")),
        privateMessage(codec, "Ash", 1, 100, 0, "hello there"),
        privateMessage(codec, "Ash", 1, 100, 0, "hello there"),
        privateEcho(codec, "Birch", "see you"),
        channelMessage(codec, "Cedar", 0x1234, 1, 101, 2, "in channel"),
        clanSystemMessage(codec, 0, 1, 102, "no clan yet"),
        gameMessage(0, std::nullopt, "Welcome to the test world."),
        gameMessage(4, std::string("Dogwood"), "trade me"),
        droppedText("unused"),
        clanPacket(62, 0, {}),
        clanPacket(44, 0x80, {}),
        clanPacket(62, 1, EncodeClanChannel(SampleClanChannel())),
        clanPacket(3, 1, EncodeClanChannelDelta(SampleClanChannelDelta())),
        clanPacket(44, 2, EncodeClanSettings(SampleClanSettings())),
        clanPacket(63, 2, EncodeClanSettingsDelta({0, 1, {{1, std::nullopt, "Cedar"}}})),
        hiscoreReply(3, 2, {}),
        offerList(std::int64_t{1'700'000'000'000},
                  EncodeOfferList({4, 1, {{"Ash", "sample", 301, 1'699'999'940'000, 500, 2}}})),
        offerSlot(2, 0, {}),
        rootInterface(0),
        refreshRootInterface(),
        componentFlags(0, 6, 0, 4),
        playerOption("Follow", 3, 0),
    };
}

}  // namespace mrth::test::serverpacket
