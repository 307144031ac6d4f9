/*
 * Turns a client packet body into named fields, driven by a table of text layouts, one per packet
 * type. DecodeClientPacket looks the type up, walks the layout's entries in order and lets each
 * kind choose the Buffer read that takes the next bytes; two types whose bodies repeat until their
 * end go to DecodeMouseSamples and DecodeKeys instead. A decode reports failure through the error
 * string and keeps the fields read so far, so callers check error before they trust the list. The
 * number and text lookups then search that list by name.
 */
#include "gameserver/ClientPacketFields.h"

#include <map>
#include <sstream>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {
namespace {

// "name:kind" pairs; kinds are the write variants of the sender. "rest"
// keeps the remaining bytes as text; a '?' after the kind makes a field
// that may be absent at the body's end.
const std::map<int, const char*>& Layouts() {
    // Built once, on the first call, and only read after that. The entries of a layout stand in
    // wire order, which is why x, y, id and mod change places from type to type; swapping two
    // entries makes both read the wrong bytes. An entry must not contain a space, since the
    // decoder splits on whitespace.
    static const std::map<int, const char*> layouts = {
        {3, "selA:short mod:byteS y:shortA x:short selComp:intLE selB:shortA id:shortLEA"},
        {7,
         "mod:byteN targetObject:short targetComp:intIME x:short id:short y:shortA "
         "targetChild:short"},
        {78, "mod:byteA id:shortLEA x:short y:shortLE"},
        {43, "y:short x:shortA id:shortLE mod:byteS"},
        {40, "y:shortLEA id:shortLEA x:shortLE mod:byteS"},
        {32, "id:short x:shortLEA y:shortA mod:byte"},
        {42, "id:shortLEA mod:byteA y:short x:short"},
        {76, "selB:shortLE selA:shortLEA mod:byteN id:short selComp:intLE"},
        {48, "targetChild:shortLE id:shortA targetObject:short mod:byteS targetComp:intIME"},
        {86, "id:short mod:byteN"},
        {20, "mod:byteS id:shortLE"},
        {80, "mod:byteA id:short"},
        {68, "id:short mod:byteN"},
        {92, "id:short mod:byteS"},
        {91, "npcType:shortLEA"},
        {90, "mod:byteS selA:shortA selComp:intLE selB:shortLE id:shortLEA"},
        {69, "mod:byteS targetChild:shortLEA targetObject:shortLE targetComp:intME id:shortLEA"},
        {38, "selComp:intME mod:byteN x:shortLE y:shortLEA selA:shortA selB:shortLEA id:shortLE"},
        {44,
         "x:shortLE targetComp:int targetChild:shortLE targetObject:shortLE id:shortLEA y:short "
         "mod:byteS"},
        {18, "x:shortA y:short mod:byteA id:shortA"},
        {22, "id:shortLEA y:shortA x:shortLE mod:byte"},
        {67, "y:shortA mod:byteN id:shortA x:shortA"},
        {34, "y:shortA x:short mode:byteA"},
        {11, "x:shortA id:shortLE y:shortLEA mod:byte"},
        {70, "mod:byteA y:short x:shortLE id:shortA"},
        {84, "id:shortLE"},
        {26, "id:shortLEA y:short x:shortLE"},
        {13, "id:short mod:byteS"},
        {45, "mod:byteN id:short"},
        {1, "id:shortLEA mod:byteN"},
        {31, "id:shortLEA mod:byteN"},
        {35, "mod:byteA id:short"},
        {30, "mod:byte id:shortA"},
        {73, "id:short mod:byte"},
        {49, "id:shortA mod:byte"},
        {77, "component:int"},
        {5, ""},
        {10, "child:short component:intME"},
        {57,
         "targetObject:short id:shortA targetChild:shortLEA child:short component:intLE "
         "targetComp:intME"},
        {58, "component:int child:short object:short"},
        {2, "component:int child:short object:short"},
        {75, "component:int child:short object:short"},
        {50, "component:int child:short object:short"},
        {60, "component:int child:short object:short"},
        {23, "component:int child:short object:short"},
        {17, "component:int child:short object:short"},
        {21, "component:int child:short object:short"},
        {24, "component:int child:short object:short"},
        {52, "component:int child:short object:short"},
        {6, "rank:byteS name:string"},
        {8, "public:byte private:byte trade:byte"},
        {9, "value:int"},
        {14, "name:string first:byte second:byte"},
        {16, "chatType:byte colour:byte effect:byte text:rest"},
        {27, "slot:byte index:short name:string"},
        {28, "name:string"},
        {33, "name:string"},
        {37,
         "y:shortA x:short mod:byteA offsetX:byte offsetY:byte yaw:short check0:byte check1:byte "
         "check2:byte check3:byte fineX:short fineY:short check4:byte"},
        {41, "text:string"},
        {47, "name:string?"},
        {53,
         "dropComp:intLE draggedObject:shortA draggedComp:intLE dropChild:shortLEA "
         "dropObject:shortLEA draggedChild:shortLE"},
        {54, "text:raw"},
        {59, "coord:intLE"},
        {61, "value:short"},
        {71, "name:string"},
        {72, ""},
        {74, "name:string"},
        {79, "x:short plane:byteS value:intME y:shortA"},
        {81, "text:raw"},
        {82, "name:string"},
        {85, "code:byteS second:raw first:raw"},
        {87, "recipient:string text:rest"},
        {88, "slot:byte index:short name:string"},
        {89, "slot:byte index:short flag:byte name:string"},
        {94, "value1:intIME value0:int component:int value2:intME linkId:intME index:short"},
        {95, "number:byte table:byte name:string"},
        // The logged-in cycle's own: ping answer, click, camera, idle and
        // the login-timing report (mouse samples and keys are read below).
        {62, "first:intME second:intIME zero:byte fps:byteN"},
        {66,
         "silence:short login:short third:short state:short perReport:short events:short "
         "last:short"},
        {83, "gap:short x:short y:short"},
        {29, "yaw:shortLEA pitch:short"},
        {56, ""},
    };
    return layouts;
}

// Collects bytes up to a zero, which is consumed but not returned. If the body ends first, ok
// becomes false and the part read so far is returned. ok is never set to true here, so the caller
// must do that before the call.
std::string ReadTerminated(tarnwick::Buffer& b, bool& ok) {
    std::string out;
    while (true) {
        if (b.remaining() == 0) {
            ok = false;
            return out;
        }
        const int c = b.readUnsignedByte();
        if (c == 0) return out;
        out.push_back(static_cast<char>(c));
    }
}

// These two types have no row in the table, because a layout string can't express a group that
// repeats. Both HasClientPacketLayout and DecodeClientPacket have to name them separately.
constexpr int MouseSamplesPacket = 4;
constexpr int KeysPacket = 55;

// Appends an integer field; its text stays empty. The order of the calls is the order of the
// fields, which matters to tests that compare whole lists.
void Put(DecodedClientPacket& out, std::string name, std::int64_t number) {
    ClientPacketField field;
    field.name = std::move(name);
    field.number = number;
    out.fields.push_back(std::move(field));
}

// Packet 4: the time remainders' mean and rest (a byte each), then until
// the end one sample in the form its first byte tells: a short of
// T < 8 and the move +32 in six bits each; T + 128 and a short of the move
// +128 in a byte each; T + 192 and an absolute position; a short 0xE000 |
// T and an absolute position. Sample i gives t<i> and dx<i>, dy<i> or x<i>,
// y<i> (-1, -1 for the int 0x80000000).
DecodedClientPacket DecodeMouseSamples(tarnwick::Buffer& b) {
    DecodedClientPacket out;
    out.type = MouseSamplesPacket;
    // Checked before reading so that a body too short for the two leading bytes gets its own
    // message. A body of exactly two bytes is valid and holds no samples.
    if (b.remaining() < 2) {
        out.error = "client packet 4 ends inside its remainders";
        return out;
    }
    Put(out, "remainderMean", b.readUnsignedByte());
    Put(out, "remainderRest", b.readUnsignedByte());
    for (int i = 0; b.remaining() != 0; ++i) {
        const std::string n = std::to_string(i);
        // Looks at the byte without moving the position, because the forms differ in width and
        // each one reads its first byte again as part of its own value.
        const int first = b.data()[b.position()];
        bool absolute = false;
        if (first < 0x80) {
            // The time takes the bits above the two six-bit moves. With v = 0x1861, t is 1, dx is
            // (97 & 63) - 32 = 1 and dy is 33 - 32 = 1. Each move therefore lies between -32 and
            // 31.
            const int v = b.readUnsignedShort();
            Put(out, "t" + n, v >> 12);
            Put(out, "dx" + n, ((v >> 6) & 63) - 32);
            Put(out, "dy" + n, (v & 63) - 32);
        } else if (first < 0xA0) {
            // First bytes 0x80 to 0x9F give times 0 to 31. A following short of 0x817F gives dx =
            // 129 - 128 = 1 and dy = 127 - 128 = -1.
            Put(out, "t" + n, b.readUnsignedByte() - 128);
            const int v = b.readUnsignedShort();
            Put(out, "dx" + n, (v >> 8) - 128);
            Put(out, "dy" + n, (v & 0xFF) - 128);
        } else if (first >= 0xC0 && first < 0xE0) {
            Put(out, "t" + n, b.readUnsignedByte() - 192);
            absolute = true;
        } else if (first >= 0xE0) {
            // The mask drops the three form bits and leaves a time of 0 to 8191.
            Put(out, "t" + n, b.readUnsignedShort() & 0x1FFF);
            absolute = true;
        } else {
            // Reached by first bytes 0xA0 to 0xBF. The sample's width is unknown then, so decoding
            // can't skip it and go on.
            out.error = "client packet 4 has no sample form " + std::to_string(first);
            return out;
        }
        if (absolute) {
            // Made unsigned so that the shift for y brings in no sign bits. For example 0x00640032
            // gives x = 50 and y = 100.
            const auto v = static_cast<std::uint32_t>(b.readInt());
            const bool none = v == 0x80000000u;
            Put(out, "x" + n, none ? -1 : static_cast<std::int64_t>(v & 0xFFFF));
            Put(out, "y" + n, none ? -1 : static_cast<std::int64_t>(v >> 16));
        }
        // Tested after the sample's values have been put, so on this error the list can already
        // hold entries for the sample that was cut short.
        if (b.hasOverrun()) {
            out.error = "client packet 4 ends inside sample " + n;
            return out;
        }
    }
    return out;
}

// Packet 55: until the end, a key (128 minus the code) and its 24-bit gap
// as bits 23-16, 7-0 and 15-8: key<i> and gap<i>.
DecodedClientPacket DecodeKeys(tarnwick::Buffer& b) {
    DecodedClientPacket out;
    out.type = KeysPacket;
    for (int i = 0; b.remaining() != 0; ++i) {
        const std::string n = std::to_string(i);
        // A key entry is four bytes, one for the key and three for the gap. Checking them together
        // means that a cut entry adds neither of its fields.
        if (b.remaining() < 4) {
            out.error = "client packet 55 ends inside key " + n;
            return out;
        }
        Put(out, "key" + n, b.readUnsignedByte128Minus());
        // The three reads are separate statements because their order is the wire order: high,
        // low, middle. Bytes 0x01, 0x03, 0x02 give 0x010203, which is 66051.
        const int high = b.readUnsignedByte();
        const int low = b.readUnsignedByte();
        const int middle = b.readUnsignedByte();
        Put(out, "gap" + n, high << 16 | middle << 8 | low);
    }
    return out;
}

}  // namespace

bool HasClientPacketLayout(int type) {
    return type == MouseSamplesPacket || type == KeysPacket || Layouts().count(type) != 0;
}

// The first field of that name wins. The fallback is for a missing name only: asking for a text
// field by number finds it and returns its default of 0.
std::int64_t DecodedClientPacket::number(const std::string& name, std::int64_t fallback) const {
    for (const ClientPacketField& f : fields)
        if (f.name == name) return f.number;
    return fallback;
}

// Gives an empty string for a missing name and for an integer field alike, so it can't tell
// whether the field was there.
std::string DecodedClientPacket::text(const std::string& name) const {
    for (const ClientPacketField& f : fields)
        if (f.name == name) return f.text;
    return {};
}

DecodedClientPacket DecodeClientPacket(int type, std::span<const std::uint8_t> body) {
    DecodedClientPacket out;
    out.type = type;
    // The buffer works on this local copy, declared before it so that the bytes outlive it.
    std::vector<std::uint8_t> bytes(body.begin(), body.end());
    tarnwick::Buffer b(bytes.data(), bytes.size(), tarnwick::Buffer::BorrowedBytes{});
    // Must come before the table lookup, which would report these two types as having no layout.
    if (type == MouseSamplesPacket) return DecodeMouseSamples(b);
    if (type == KeysPacket) return DecodeKeys(b);
    const auto layout = Layouts().find(type);
    if (layout == Layouts().end()) {
        out.error = "no layout for client packet " + std::to_string(type);
        return out;
    }
    std::istringstream fields(layout->second);
    std::string entry;
    // An empty layout yields no entries, so the loop is skipped and the leftover check below
    // accepts only an empty body.
    while (fields >> entry) {
        const std::size_t colon = entry.find(':');
        ClientPacketField f;
        f.name = entry.substr(0, colon);
        std::string kind = entry.substr(colon + 1);
        // The '?' has to come off before the kind is compared. An optional field that is absent
        // ends the loop and is not added, so a lookup by name sees it as missing. Once at least
        // one byte is left, the field is read like a required one.
        const bool optional = !kind.empty() && kind.back() == '?';
        if (optional) kind.pop_back();
        if (optional && b.remaining() == 0) break;
        bool ok = true;
        if (kind == "byte")
            f.number = b.readUnsignedByte();
        else if (kind == "byteA")
            f.number = b.readUnsignedByteAdd128();
        else if (kind == "byteN")
            f.number = b.readUnsignedByteNeg();
        else if (kind == "byteS")
            f.number = b.readUnsignedByte128Minus();
        else if (kind == "short")
            f.number = b.readUnsignedShort();
        else if (kind == "shortLE")
            f.number = b.readUnsignedShortLE();
        else if (kind == "shortA")
            f.number = b.readUnsignedShortAdd128();
        else if (kind == "shortLEA")
            f.number = b.readUnsignedShortLEAdd128();
        else if (kind == "int")
            f.number = b.readInt();
        else if (kind == "intLE")
            f.number = b.readIntLE();
        else if (kind == "intME")
            f.number = b.readIntME();
        else if (kind == "intIME")
            f.number = b.readIntIME();
        else if (kind == "string" || kind == "raw")
            f.text = ReadTerminated(b, ok);
        else if (kind == "rest") {
            while (b.remaining() != 0) f.text.push_back(static_cast<char>(b.readUnsignedByte()));
        }
        // Tested before the push, so the field that ran out is named in the error but not added,
        // while the earlier ones stay.
        if (!ok || b.hasOverrun()) {
            out.error = "client packet " + std::to_string(type) + " ends inside " + f.name;
            return out;
        }
        out.fields.push_back(std::move(f));
    }
    // Catches a layout that is too short for its packet. Type 84 reads one short, so a three-byte
    // body keeps its id field and reports 1 byte past its fields. A "rest" entry can't end up
    // here, as it empties the buffer.
    if (b.remaining() != 0)
        out.error = "client packet " + std::to_string(type) + " has " +
                    std::to_string(b.remaining()) + " bytes past its fields";
    return out;
}

}  // namespace mrth::test
