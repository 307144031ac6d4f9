// Where the client packets of the player's actions go, and the component
// pointer events that send one of them.
#include "core/LogManager.h"
#include "platform/AppContext.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "web/WebMessage.h"
#include "web/WebMessageClick.h"

namespace mrth::tarnwick {

// Routes the player's actions outward. Component options, link clicks and console lines are
// checked here and handed to m_packetSender, while sendClientPacket chooses between a connected
// server link and the state services. sendClientBody wraps a ready-made body in a packet and joins
// that same path. Pointer events and menuModifier read keys through m_pointerEventServices, which
// setPointerEventServices never leaves null: passing null installs a ClientPointerEvents bound to
// this client.
void Client::setPointerEventServices(std::unique_ptr<PointerEventServices> services) {
    m_pointerEventServices =
        services ? std::move(services) : std::make_unique<ClientPointerEvents>(*this);
}

bool Client::sendClientPacket(OutboundPacket& packet) {
    if (m_connection && m_connection->getState() == ServerConnection::Connected)
        return m_connection->send(packet);
    // Not logged in through a connection: the state services take the body.
    if (!packet.canFrame()) return false;
    const std::uint64_t length = packet.bodyLength();
    // The body is the tail of what was written, so its start is counted back from the write
    // position: at position 12 with a body of 9 bytes, the copy covers bytes 3 to 11 and leaves
    // out what precedes them.
    const std::uint64_t start = packet.buffer().position() - length;
    Buffer body(length);
    body.appendBytes(packet.buffer().data() + start, length);
    m_stateServices->sendPacket(packet.type(), body);
    return true;
}

Client::ConsoleSendResult Client::sendConsoleCommand(const std::string& line) {
    if (m_gameState != GameStateInGame) return ConsoleSendResult::NotInGame;
    // The length byte counts the terminator: a longer line cannot be framed.
    if (Buffer::stringBytes(line) - 1 > MaxConsoleLineBytes) return ConsoleSendResult::TooLong;
    return m_packetSender.consoleText(line) ? ConsoleSendResult::Sent : ConsoleSendResult::NotSent;
}

bool Client::sendClientBody(std::int32_t type, const Buffer& body) {
    OutboundPacket packet(type);
    Buffer& out = packet.buffer();
    // Reserves the length field, one byte or two, so that the body lands behind it. A packet of
    // any other size kind gets no such field.
    if (packet.size() == VariableByte) out.writeByte(0);
    if (packet.size() == VariableShort) out.writeShort(0);
    // position() serves as the byte count, so the caller must leave the body at the end of its
    // written data; a rewound body would add nothing.
    if (body.data() != nullptr) out.appendBytes(body.data(), body.position());
    return sendClientPacket(packet);
}

std::int32_t Client::menuModifier() const {
    return m_pointerEventServices->isKeyHeld(PointerEventServices::CtrlKey) ? 1 : 0;
}

void Client::componentOp(std::int32_t option, const ComponentHandle& component,
                         std::string_view opBase, std::int32_t objectId) {
    if (!component || option < 1 || option > 10) return;
    // The script hook runs before the content type and flag checks, so a component can react to an
    // option that is not sent on.
    if (!component->listener(Listener::OnOp).empty()) {
        ScriptEvent event;
        event.component = component;
        event.args = component->listener(Listener::OnOp);
        event.opIndex = option;
        event.opBase.assign(opBase);
        runScriptEvent(event);
    }
    if (component->contentType > 0 && !applyButtonContentType(component->contentType)) return;
    // The option number is also its bit number in the flags: option 3 needs bit 3, mask 8.
    if (((getComponentFlags(*component) >> option) & 1) == 0) return;
    (void)m_packetSender.componentOption(option, component->id, component->childIndex, objectId);
}

void Client::handleComponentPointerEvent(const ComponentPointerEvent& event) {
    const ComponentHandle& component = event.component;
    if (!component) return;
    // A component closed or replaced since the event was queued is dropped.
    if (!isChildInPlace(component)) return;
    PointerEventServices& services = *m_pointerEventServices;
    if (component->type == Component::TypeSpecial) {
        WebMessage* message = component->webMessage.get();
        if (event.kind != ComponentPointerEvent::Press || message == nullptr) return;
        if (!component->isInsideWebMessageClickBounds(event.x, event.y)) return;
        // The flag is demanded only of a message that has endpoint ids; one without them goes
        // straight on to the click.
        const bool routed = !message->endpointIds().empty();
        if (routed && (getComponentFlags(*component) & Component::FlagReportContentClick) == 0)
            return;
        os::Launcher* launcher = services.linkLauncher();
        if (launcher == nullptr) launcher = &getAppContext()->launcher();
        (void)clickWebMessage(*message, *launcher, [&](const WebMessageClickPacket& click) {
            m_packetSender.linkClick(click.ints, component->id, click.endpointId,
                                     component->childIndex);
        });
        return;
    }
    if (component->type == Component::TypeTextField) {
        if (!services.isTextFieldEnabled(*component)) return;
        // Anything other than a press is treated as a drag.
        if (event.kind == ComponentPointerEvent::Press) {
            services.pressTextField(component, event.x, event.y,
                                    services.isKeyHeld(PointerEventServices::CtrlKey),
                                    services.isKeyHeld(PointerEventServices::ShiftKey));
        } else {
            services.dragTextField(component, event.x, event.y);
        }
    }
}

}  // namespace mrth::tarnwick
