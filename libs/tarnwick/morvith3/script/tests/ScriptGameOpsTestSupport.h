/*
 * Runs assembled script text on a real VM and lets a test read back what the ops did. The text is
 * assembled, decoded, put in the loader's cache and started by an event. The ops then reach the
 * fake game services, which answer from a field or a constant, append a line to a call list, or
 * send a packet through the real sender into the decoding sink. A test sets the fields before the
 * run and compares stacks, status, calls and packets afterwards. Calls and packets are only
 * appended to here, so a second run on one rig adds to the first one's record.
 */
#pragma once
// The client and game-state op groups' rig: a fake client whose script
// packets go through the real sender into a capture that the fake game
// server's decoder reads, real preference objects, a real inventory store,
// and a recording host that can hand out an AppContext.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "gameserver/ClientPacketFields.h"
#include "platform/AppContext.h"
#include "platform/FilePath.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/script/ScriptGameServices.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"

namespace mrth::test {

// Keeps each packet's body decoded by the server's layouts; refuses what
// the connection would refuse to frame.
class DecodingPacketSink final : public tarnwick::ClientPacketSink {
public:
    bool sendClientPacket(tarnwick::OutboundPacket& packet) override {
        // A refused packet returns before anything is decoded, so it leaves no entry in packets.
        if (!packet.canFrame()) return false;
        const tarnwick::Buffer& buffer = packet.buffer();
        const std::size_t length = static_cast<std::size_t>(packet.bodyLength());
        // The body is the last part written, so its start is counted back from the write position:
        // position 9 with a body of 6 starts at byte 3. The position must still stand at the end
        // of the body, and the length must not exceed it, or the unsigned subtraction wraps.
        const std::size_t start = static_cast<std::size_t>(buffer.position()) - length;
        packets.push_back(DecodeClientPacket(packet.type(), {buffer.data() + start, length}));
        return true;
    }
    std::vector<DecodedClientPacket> packets;
};

class FakeScriptGameServices final : public tarnwick::ScriptGameServices {
public:
    FakeScriptGameServices()
        : client(tarnwick::ClientPreferences::Access::Full, {}, FilePath()), game(false) {}

    tarnwick::ScriptClientFlags& flags() override { return clientFlags; }
    void addMessage(std::int32_t type, const std::string& text) override {
        calls.push_back("message " + std::to_string(type) + " " + text);
    }
    void setLocalSequence(std::int32_t sequence, std::int32_t delay) override {
        calls.push_back("sequence " + std::to_string(sequence) + " " + std::to_string(delay));
    }
    void playerOptionByName(std::int32_t option, const std::string& name) override {
        calls.push_back("option " + std::to_string(option) + " " + name);
    }
    // The handle is dereferenced for its id, so it must refer to a component.
    void startDrag(const tarnwick::ComponentHandle& component, std::int32_t x,
                   std::int32_t y) override {
        calls.push_back("drag " + std::to_string(component->id) + " " + std::to_string(x) + " " +
                        std::to_string(y));
    }
    // The number travels as decimal text. The cast drops the sender's result because this
    // interface returns nothing, so a packet the sink refused shows up only as a missing entry in
    // sink.packets.
    void sendNumber(std::int32_t value) override {
        static_cast<void>(sender.numberInput(std::to_string(value)));
    }
    void sendScriptText(std::string_view text) override {
        static_cast<void>(sender.scriptText(text));
    }
    void sendScriptValue(std::int32_t value) override {
        static_cast<void>(sender.scriptValue(value));
    }
    void sendScriptTextAlt(std::string_view text) override {
        static_cast<void>(sender.scriptTextAlt(text));
    }
    void sendScriptTexts(std::int32_t code, std::string_view first,
                         std::string_view second) override {
        static_cast<void>(sender.scriptTexts(code, first, second));
    }
    // Both preference pointers lead to members of this object, so they stay valid only as long as
    // it lives.
    tarnwick::ClientPreferences* clientPreferences() override { return &client; }
    tarnwick::GamePreferences* gamePreferences() override { return &game; }
    bool rememberUserName() const override { return remember; }
    // Only switching the option off is recorded as a call; switching it on just changes the flag.
    void setRememberUserName(bool value) override {
        remember = value;
        if (!value) calls.push_back("forget name");
    }
    std::int32_t canvasWidth() const override { return 765; }
    std::int32_t canvasHeight() const override { return 503; }
    std::int32_t loadingPercent() const override { return 40; }
    std::int32_t drawDistance() const override { return distance; }
    void setDrawDistance(std::int32_t tiles) override { distance = tiles; }
    void preloadSequenceFrames(std::int32_t sequence) override {
        calls.push_back("preload " + std::to_string(sequence));
    }
    void acknowledgeConfigValue() override { acknowledged = true; }
    bool isConfigValueAcknowledged() const override { return acknowledged; }
    void queueSoundEffect(std::int32_t sound, std::int32_t loops, std::int32_t delay) override {
        calls.push_back("sound " + std::to_string(sound) + " " + std::to_string(loops) + " " +
                        std::to_string(delay));
    }
    void playSong(std::int32_t track) override { calls.push_back("song " + std::to_string(track)); }
    void playJingle(std::int32_t jingle) override {
        calls.push_back("jingle " + std::to_string(jingle));
    }
    std::int32_t cycle() const override { return 777; }
    const tarnwick::ClientInventory* inventories() const override { return &inventory; }
    // Table and index are folded into one number so that a test can tell which table an op asked:
    // index 7 of the table with value 2 answers 2007.
    std::int32_t skill(tarnwick::ScriptSkillTable table, std::int32_t index) const override {
        return static_cast<std::int32_t>(table) * 1000 + index;
    }
    std::int32_t plane() const override { return currentPlane; }
    bool localFinePosition(std::int32_t& x, std::int32_t& y) const override {
        x = fineX;
        y = fineY;
        return true;
    }
    std::int32_t regionBaseX() const override { return baseX; }
    std::int32_t regionBaseY() const override { return baseY; }
    void minimapFlag(std::int32_t& x, std::int32_t& y) const override {
        x = flagX;
        y = flagY;
    }
    bool membersWorld() const override { return true; }
    std::int32_t accountRights() const override { return rights; }
    std::int32_t updateCountdown() const override { return 90; }
    std::int32_t worldId() const override { return 42; }
    std::int32_t energy() const override { return runEnergy; }
    std::int32_t weight() const override { return -12; }
    bool loginFlag() const override { return true; }
    std::int32_t gameMode() const override { return 3; }
    std::int32_t mouseX() const override { return 11; }
    std::int32_t mouseY() const override { return 22; }
    std::int64_t idleTimeRemaining() const override { return idle; }
    void resetActivityTime() override { calls.push_back("activity"); }
    // Only one code in one table is down, so an op that asks another table about 107 gets false.
    bool keyState(tarnwick::ScriptKeyTable table, std::int32_t code) const override {
        return code == 107 && table == tarnwick::ScriptKeyTable::Pressed;
    }

    // Declared ahead of sender, which is built from it; members are initialised in declaration
    // order.
    DecodingPacketSink sink;
    tarnwick::ClientPacketSender sender{sink};
    tarnwick::ClientPreferences client;
    tarnwick::GamePreferences game;
    tarnwick::ClientInventory inventory;
    tarnwick::ScriptClientFlags clientFlags;
    std::vector<std::string> calls;
    std::int32_t distance = 25;
    bool acknowledged = false;
    bool remember = false;
    std::int32_t currentPlane = 0;
    std::int32_t fineX = 0;
    std::int32_t fineY = 0;
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    std::int32_t flagX = 0;
    std::int32_t flagY = 0;
    std::int32_t rights = 0;
    std::int32_t runEnergy = 0;
    // Signed, so a test can put it below zero and check what the idle query makes of that.
    std::int64_t idle = 300000;
};

class GameOpsHost final : public RecordingScriptHost {
public:
    tarnwick::ScriptGameServices& gameServices() override { return game; }
    AppContext* appContext() override { return context; }

    FakeScriptGameServices game;
    // Not owned. Left null, the platform ops run without services; a test that sets it must keep
    // the context alive through the run.
    AppContext* context = nullptr;
};

// Assembles text (a "return" is added) and runs it on vm as script 1000.
inline void RunAssembledScript(tarnwick::ScriptLoader& loader, tarnwick::ScriptVM& vm,
                               const std::string& text) {
    // The added newline lets callers end their text without one.
    const std::vector<std::uint8_t> file = AssembleScriptOrDie(text + "\nreturn");
    std::string error;
    std::shared_ptr<tarnwick::ClientScript> script = tarnwick::ClientScript::decode(file, error);
    // The assertion returns from this function only. A failed decode is reported, but the calling
    // test goes on with a VM that ran nothing.
    ASSERT_TRUE(script) << error;
    script->key = 1000;
    // The cache number, the script's key and the event's first argument must all be 1000, so that
    // the VM is sent to the script just decoded.
    loader.cache().put(1000, std::move(script));
    tarnwick::ScriptEvent event;
    // The script id is the only argument, so a script has to push each value it works on.
    event.args.emplace_back(1000);
    vm.runScriptEvent(event);
}

// A VM with the client and game-state groups over the test's host.
template <typename Host>
class HostedOpsRig {
public:
    HostedOpsRig() : vm(loader, host) { tarnwick::installClientAndGameStateOps(vm); }

    // Assembles text (a "return" is added) and runs it as script 1000.
    void runText(const std::string& text) { RunAssembledScript(loader, vm, text); }
    std::vector<std::int32_t> ints() const {
        // Only the entries below the stack size are copied, bottom first, so the first value
        // pushed is the first in the result and leftovers above the top stay out.
        return {vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize};
    }
    std::vector<std::string> strings() const {
        return {vm.stringStack.begin(), vm.stringStack.begin() + vm.stringStackSize};
    }

    // The VM is built from host and loader, so both are declared before it; destruction runs the
    // other way and takes the VM down first.
    Host host;
    tarnwick::ScriptLoader loader;
    tarnwick::ScriptVM vm;
};

class GameOpsRig : public HostedOpsRig<GameOpsHost> {
public:
    FakeScriptGameServices& game() { return host.game; }
};

// push_int lines for the values, then op.
inline std::string IntsThenOp(std::initializer_list<std::int64_t> values, int op) {
    // For the values 12 and 2 with op 3200 the result is two push_int lines and "op 3200 0",
    // without a newline at the end, so callers join further ops with their own. Character
    // arguments such as 'i' widen to their codes and are pushed as numbers.
    std::string text;
    for (const std::int64_t value : values) text += "push_int " + std::to_string(value) + "\n";
    return text + "op " + std::to_string(op) + " 0";
}

// A push_string line (the assembler's quoting).
inline std::string PushText(const std::string& text) {
    // The text goes between the quotes unchanged. Unlike IntsThenOp the line ends in a newline, so
    // calls can be chained directly.
    return "push_string \"" + text + "\"\n";
}

}  // namespace mrth::test
