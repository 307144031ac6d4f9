/*
 * Connects scripts to the chat state held by the client services: execute pops an op's arguments,
 * last one first, calls the service and pushes its answer if the op has one. Message look-ups by
 * index or id end in pushMessage, which pushes the same number and order of values whether or not
 * a message was found. The private and time-stamp modes are brought into range here before the
 * service sees them.
 */
#include "tarnwick/morvith3/script/ScriptOps5000.h"

#include <string>

#include "tarnwick/morvith3/script/ScriptClientServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

namespace {

enum class MessageForm { Plain, WithStamp };

// A message record; the neutral one when found is false. The first int is
// the id, or the type for a look-up by id (op 5004 and 5031).
void pushMessage(ScriptVM& vm, bool found, const ScriptChatMessage& message, bool typeFirst,
                 MessageForm form) {
    // A script pops a fixed number of values, so this branch must push the same kinds in the same
    // order as the path below: six for Plain, eight for WithStamp.
    if (!found) {
        vm.pushInt(-1);
        vm.pushInt(0);
        for (int i = 0; i < 3; ++i) vm.pushString({});
        vm.pushInt(0);
        if (form == MessageForm::WithStamp) {
            vm.pushString({});
            vm.pushInt(0);
        }
        return;
    }
    vm.pushInt(typeFirst ? message.type : message.id);
    vm.pushInt(message.cycle);
    vm.pushString(message.sender);
    vm.pushString(message.channel);
    if (form == MessageForm::Plain) {
        vm.pushString(message.displayText);
    } else {
        // This form sends the raw text, but displayText still decides whether there is one: when
        // it is empty, the script gets an empty text.
        vm.pushString(message.displayText.empty() ? std::string() : message.text);
    }
    vm.pushInt(message.senderKind);
    if (form == MessageForm::WithStamp) {
        vm.pushString(message.timestamp);
        vm.pushInt(message.senderRank);
    }
}

// Only ASCII letters change; the bytes of multi-byte characters lie outside A-Z and pass through.
// " Foo Bar " gives "foo bar".
std::string trimmedLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    // last stops at first, so a text of blanks alone gives an empty one instead of running below
    // zero.
    std::size_t last = text.size();
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

ScriptOpResult ScriptOps5000::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptClientServices& chat = vm.host().clientServices();
    switch (opcode) {
        case 5000:
            vm.pushInt(chat.publicChatMode());
            break;
        case 5005:
            vm.pushInt(chat.privateChatMode());
            break;
        case 5016:
            vm.pushInt(chat.tradeChatMode());
            break;
        case 5001: {
            const std::int32_t trade = vm.popInt();
            const std::int32_t privateMode = vm.popInt();
            const std::int32_t publicMode = vm.popInt();
            // Only the private mode is checked: outside 0..2 it becomes 1, while the public and
            // trade modes go on as popped.
            const bool known = privateMode >= 0 && privateMode <= 2;
            chat.setChatModes(publicMode, known ? privateMode : 1, trade);
            break;
        }
        case 5002: {
            const std::int32_t mute = vm.popInt();
            const std::int32_t rule = vm.popInt();
            chat.sendAbuseReport(vm.popString(), rule, mute);
            break;
        }
        case 5003:
        case 5030: {
            const std::int32_t index = vm.popInt();
            const std::int32_t type = vm.popInt();
            ScriptChatMessage message;
            const bool found = chat.chatMessageAt(type, index, message);
            pushMessage(vm, found, message, false,
                        opcode == 5003 ? MessageForm::Plain : MessageForm::WithStamp);
            break;
        }
        case 5004:
        case 5031: {
            ScriptChatMessage message;
            const bool found = chat.chatMessageById(vm.popInt(), message);
            // The script already has the id, so the first value tells it the type instead.
            pushMessage(vm, found, message, true,
                        opcode == 5004 ? MessageForm::Plain : MessageForm::WithStamp);
            break;
        }
        case 5008:
        case 5010: {
            // Op 5010 has one more argument, above the type. Only its low 8 bits count: 300
            // becomes 44, and -1 becomes 255, the value op 5008 sends.
            const std::int32_t extra = opcode == 5010 ? vm.popInt() & 0xFF : 255;
            const std::int32_t type = vm.popInt();
            chat.sendPublicChat(type, vm.popString(), extra);
            break;
        }
        case 5009: {
            const std::string text = vm.popString();
            chat.sendPrivateMessage(vm.popString(), text);
            break;
        }
        case 5015:
            vm.pushString(chat.localPlayerName());
            break;
        case 5017:
            vm.pushInt(chat.chatMessageCount(vm.popInt()));
            break;
        case 5018:
            vm.pushInt(chat.nextChatMessageId(vm.popInt()));
            break;
        case 5019:
            vm.pushInt(chat.previousChatMessageId(vm.popInt()));
            break;
        case 5020: {
            // Printed, never run: a script's text may come from the server,
            // and console commands are not the server's to run.
            const std::string text = vm.popString();
            // Matches this exact text only; the status is set and the script aborted before
            // anything is printed.
            if (text == "errortest") {
                vm.status.SetFormatted(1, "%s", "errorTest");
                return ScriptOpResult::Abort;
            }
            chat.printToConsole(text);
            break;
        }
        case 5021:
            chat.setChatSearchText(trimmedLower(vm.popString()));
            break;
        case 5022:
            vm.pushString(chat.chatSearchText());
            break;
        // The text is dropped but must still be popped, or a later op would find it on the stack.
        case 5023:
            (void)vm.popString();
            break;
        case 5024: {
            const std::int32_t wanted = vm.popInt();
            // Only 0 and 1 pass unchanged; anything else, such as -1 or 7, becomes 2.
            const std::int32_t mode = wanted == 0 || wanted == 1 ? wanted : 2;
            if (mode != chat.chatTimestampMode()) chat.setChatTimestampMode(mode);
            break;
        }
        case 5025:
            vm.pushInt(chat.chatTimestampMode());
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
