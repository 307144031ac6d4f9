#pragma once
// Whole server packets for interfaces, inventories, variables, scripts,
// typed variables, chat, social lists and the trading post, body bytes in
// each type's field order and transform. Chat texts are Huffman-coded with
// the codec given.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"

namespace mrth::tarnwick {
class HuffmanCodec;
}

namespace mrth::test {

struct InventorySlot {
    int slot = 0;    // type 33 only
    int object = 0;  // as sent: object id + 1, 0 = empty
    std::int32_t count = 0;
};

struct ScriptArgument {
    bool isString = false;
    std::int32_t number = 0;
    std::string text;
};

struct SubInterfaceEntry {
    std::int32_t component = 0;
    int interfaceId = 0;
    int type = 0;
};

struct ComponentFlagGroup {
    std::int32_t component = 0;
    int first = 0;
    int last = 0;
    std::int32_t flags = 0;
};

namespace serverpacket {

// Inventories.
ServerPacket fullInventory(std::int32_t key, int inventory,
                           const std::vector<InventorySlot>& slots);  // 9
ServerPacket partialInventory(std::int32_t key, int inventory,
                              const std::vector<InventorySlot>& slots);  // 33
ServerPacket deleteInventory(int inventory);                             // 81

// Variables, stats and values.
ServerPacket varpByte(int id, int value);                         // 95 (value -128..255)
ServerPacket varpInt(int id, std::int32_t value);                 // 67
ServerPacket resetVarps();                                        // 69
ServerPacket syncVarps();                                         // 83
ServerPacket stat(int stat, int level, std::int32_t experience);  // 78
ServerPacket countdown(int ticks);                                // 4
ServerPacket value56(int value);                                  // 56
ServerPacket value27(int value);                                  // 27 (signed)
ServerPacket chatSettings(int first, int third);                  // 10
ServerPacket chatSetting2(int second);                            // 59

// Scripts and typed variables.
ServerPacket runScript(std::int32_t scriptId, const std::vector<ScriptArgument>& args);  // 94
// The id, then the value bytes as the variable's codec reads them.
ServerPacket typedVar(int id, const std::vector<std::uint8_t>& value);  // 75
std::vector<std::uint8_t> typedIntValue(std::int32_t value);
std::vector<std::uint8_t> typedTextValue(const std::string& text);
ServerPacket createTypedVars();  // 99
ServerPacket dropTypedVars();    // 104

// Chat.
ServerPacket privateMessage(tarnwick::HuffmanCodec& codec, const std::string& sender, int idHigh,
                            int idLow, int rank, const std::string& text);  // 45
ServerPacket privateEcho(tarnwick::HuffmanCodec& codec, const std::string& recipient,
                         const std::string& text);  // 97
ServerPacket channelMessage(tarnwick::HuffmanCodec& codec, const std::string& sender,
                            std::int64_t channel, int idHigh, int idLow, int rank,
                            const std::string& text);  // 65
ServerPacket clanMessage(tarnwick::HuffmanCodec& codec, int slotByte, const std::string& sender,
                         int idHigh, int idLow, int rank, const std::string& text);  // 35
ServerPacket clanSystemMessage(tarnwick::HuffmanCodec& codec, int slotByte, int idHigh, int idLow,
                               const std::string& text);  // 84
ServerPacket gameMessage(int type, const std::optional<std::string>& sender,
                         const std::string& text);  // 102
ServerPacket droppedText(const std::string& text);  // 20
// A lengths file in which every byte has an 8-bit code.
std::vector<std::uint8_t> plainHuffmanLengths();

// Social lists and the trading post: the decoders' bytes as given (the
// lists' bodies from gameserver/SocialListRecords.h).
ServerPacket friendList(const std::vector<std::uint8_t>& entries);  // 90
ServerPacket friendListLoading();                                   // 49
ServerPacket ignoreList(const std::vector<std::uint8_t>& entries);  // 23
// Version 2 is type 15, version 1 type 103; empty bytes leave the channel.
ServerPacket friendChannel(int version, const std::vector<std::uint8_t>& channel);
ServerPacket friendChannelChange(const std::vector<std::uint8_t>& change);  // 89
// Type 62, 3, 44 or 63: the slot byte, then the bytes.
ServerPacket clanPacket(int type, int slotByte, const std::vector<std::uint8_t>& bytes);
// Status 0: results; 1: the error text; other: nothing follows.
ServerPacket hiscoreReply(int number, int status, const std::vector<std::uint8_t>& results,
                          const std::string& error = {});  // 107
ServerPacket offerList(std::optional<std::int64_t> serverTime,
                       const std::vector<std::uint8_t>& offers);  // 43
// Status 0 sends 18 zero bytes; else the status and 18 offer bytes.
ServerPacket offerSlot(int slot, int status, const std::vector<std::uint8_t>& offer);  // 68

// Interface components.
ServerPacket rootInterface(int interfaceId);  // 46
ServerPacket interfaceState(int root, const std::vector<SubInterfaceEntry>& entries,
                            const std::vector<ComponentFlagGroup>& flags);      // 37
ServerPacket openInterface(int type, std::int32_t component, int interfaceId);  // 61
ServerPacket closeInterface(std::int32_t component);                            // 64
ServerPacket moveInterface(std::int32_t from, std::int32_t to);                 // 55
ServerPacket refreshRootInterface();                                            // 39
ServerPacket componentFlags(std::int32_t component, std::int32_t flags, int first,
                            int last);                                        // 47 (-1 as 65535)
ServerPacket componentHidden(std::int32_t component, bool hidden);            // 106
ServerPacket componentText(std::int32_t component, const std::string& text);  // 98
ServerPacket componentColour(std::int32_t component, int colour15);           // 8
ServerPacket componentPosition(std::int32_t component, int x, int y);         // 92
ServerPacket componentScroll(std::int32_t component, int scroll);             // 48
// Type 19, 57 or 18.
ServerPacket componentModel(int type, std::int32_t component, int model);
ServerPacket componentPlayerModel(std::int32_t component);             // 53
ServerPacket componentSequence(std::int32_t component, int sequence);  // 60
ServerPacket componentModelView(std::int32_t component, int rotationX, int rotationY,
                                int zoom);                                             // 74
ServerPacket componentRotationSpeed(std::int32_t component, int xSpeed, int ySpeed);   // 38
ServerPacket componentObject(std::int32_t component, std::int32_t count, int object);  // 105
ServerPacket componentClearSlots(std::int32_t component);                              // 85
ServerPacket playerOption(const std::string& text, int slot, int flag);                // 54

// A mix of the types above with plain values (no session end): seeds and
// the fake server's stream after the sample set. The social lists name the
// player, so they come apart (SampleSocialLists).
std::vector<ServerPacket> interfaceSampleSet(tarnwick::HuffmanCodec& codec);

}  // namespace serverpacket
}  // namespace mrth::test
