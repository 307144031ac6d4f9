/*
 * Asks a web service for a page address in two blocking requests and opens that page in the
 * browser. The caller first gets a nonce from fetchLoginNonce, then hands it to submitSocialLogin.
 * That method makes an XTEA key from two random words and the nonce, sends the random words under
 * RSA and the login name under XTEA, and uses the same key to decipher the reply. The static
 * helpers build and read the byte layouts without touching the network.
 */
#include "tarnwick/morvith3/login/WebLogin.h"

#include <algorithm>

#include "core/Base64Codec.h"
#include "core/SystemRandom.h"
#include "platform/ShellServices.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "web/HttpRequest.h"
#include "web/UrlEncode.h"

namespace mrth::tarnwick {

namespace {

// The first byte of the client's RSA blocks, as in the login block.
constexpr int RsaBlockMarker = 1;
constexpr int MessageVersion = 2;
// Room for the plain block and for its enciphered form with its length.
constexpr std::uint64_t RsaBlockCapacity = 1024;

// The enciphered block with its 16-bit length; empty on failure.
std::vector<std::uint8_t> Enciphered(Buffer& block, const RsaPublicKey& key) {
    // Overrun is tested first, so a block that did not fit is neither encrypted nor sent. Callers
    // see both failures as an empty vector.
    if (block.hasOverrun() || !block.rsaEncrypt(key)) return {};
    return std::vector<std::uint8_t>(block.data(), block.data() + block.position());
}

// A request run on this thread; true when it ended done below status 400.
bool Fetch(HttpRequest& request, const std::string& url, std::int32_t timeoutSeconds) {
    request.m_timeoutSeconds = timeoutSeconds;
    request.m_maxBodyBytes = HttpBodyLimits::SignInReplyBytes;
    request.m_url = url;
    // Perform is called directly to keep the transfer on this thread, so the running state is set
    // by hand before it.
    request.m_state.store(HttpRequest::Running, std::memory_order_release);
    request.Perform();
    return request.CurrentState() == HttpRequest::Done && request.m_curlCode == 0 &&
           request.m_httpCode < 400;
}

}  // namespace

WebLogin::WebLogin(Setup setup) : m_setup(std::move(setup)) {}

// With a function in Setup the words come from there, and the order of the draws then decides
// which word lands in which field.
std::int32_t WebLogin::randomWord() const {
    return static_cast<std::int32_t>(m_setup.randomWord ? m_setup.randomWord()
                                                        : SystemRandom::NextInt());
}

// The words are drawn in two statements so that the high one is surely first. Both pass through
// unsigned types: a negative low word would otherwise be sign-extended and overwrite the high half
// with ones.
std::int64_t WebLogin::randomLong() const {
    const auto high = static_cast<std::uint32_t>(randomWord());
    const auto low = static_cast<std::uint32_t>(randomWord());
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(high) << 32 | low);
}

// Reads the first 8 body bytes, high byte first, and ignores the rest: six zero bytes followed by
// 01 02 give 258. Since 0 reports failure, the caller can tell from it whether to go on to
// submitSocialLogin.
std::uint64_t WebLogin::fetchLoginNonce() const {
    HttpRequest request;
    request.AddHeader("connection", "close");
    if (!Fetch(request, m_setup.serviceAddress + "?data1=req", m_setup.timeoutSeconds)) return 0;
    // A body too short for the value gives none.
    if (request.m_body.size() < 8) return 0;
    std::uint64_t nonce = 0;
    for (std::size_t i = 0; i < 8; ++i) nonce = nonce << 8 | request.m_body[i];
    return nonce;
}

// Rounds up with room for the terminating 0: a 7-byte name gives 8 bytes, an 8-byte name 16 and an
// empty one 8. Code page 1252 takes one byte per character and UTF-8 at least one, so the
// converted name fits.
std::vector<std::uint8_t> WebLogin::NameBlock(std::string_view utf8) {
    const std::uint64_t size = (utf8.size() + 1 + 7) / 8 * 8;
    Buffer block(size);
    block.writeString(utf8);
    std::vector<std::uint8_t> bytes(size, 0);
    std::copy(block.data(), block.data() + block.position(), bytes.begin());
    return bytes;
}

// Layout: version, key block length in one byte, key block, machine block length in one byte,
// machine block, name length in two bytes with the high one first, name. The 5 reserved bytes are
// the version and the lengths.
std::vector<std::uint8_t> WebLogin::Message(std::span<const std::uint8_t> keyBlock,
                                            std::span<const std::uint8_t> machineBlock,
                                            std::span<const std::uint8_t> nameBlock) {
    // A longer block would have its length cut by the casts below; 256 would be written as 0 and
    // the reader would lose its place.
    if (keyBlock.size() > 0xFF || machineBlock.size() > 0xFF || nameBlock.size() > 0xFFFF) {
        return {};
    }
    std::vector<std::uint8_t> message;
    message.reserve(5 + keyBlock.size() + machineBlock.size() + nameBlock.size());
    message.push_back(MessageVersion);
    message.push_back(static_cast<std::uint8_t>(keyBlock.size()));
    message.insert(message.end(), keyBlock.begin(), keyBlock.end());
    message.push_back(static_cast<std::uint8_t>(machineBlock.size()));
    message.insert(message.end(), machineBlock.begin(), machineBlock.end());
    message.push_back(static_cast<std::uint8_t>(nameBlock.size() >> 8));
    message.push_back(static_cast<std::uint8_t>(nameBlock.size()));
    message.insert(message.end(), nameBlock.begin(), nameBlock.end());
    return message;
}

// The words must match exactly, so "WRONG" with a line break after it ends as RequestFailed. Their
// lengths of 7, 5, 6 and 42 bytes are not multiples of 8, so an enciphered address cannot be taken
// for one of them. The address is written only on PageOpened.
std::int32_t WebLogin::ReadReply(std::string_view body, const XteaKey& key, std::string& address) {
    if (body == "OFFLINE") return Offline;
    if (body == "WRONG") return Wrong;
    if (body == "RELOAD") return Reload;
    if (body == "Not permitted for social network accounts.") return SocialAccount;
    // XTEA would leave a partial tail in the clear: no address.
    if (body.empty() || body.size() % 8 != 0) return RequestFailed;
    std::vector<std::uint8_t> bytes(body.begin(), body.end());
    Buffer reply(bytes.data(), bytes.size(), Buffer::BorrowedBytes{});
    // The buffer borrows the vector's storage, so deciphering changes bytes itself; the zero
    // padding is then stripped from its end.
    reply.xteaDecipher(key, bytes.size());
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    address.assign(bytes.begin(), bytes.end());
    return PageOpened;
}

std::int32_t WebLogin::submitSocialLogin(std::uint64_t nonce) const {
    if (m_setup.key == nullptr) return RequestFailed;
    const auto k0 = randomWord();
    const auto k1 = randomWord();
    // The nonce fills the last two key words, high half first: 0x0000000100000002 gives 1 and 2.
    const XteaKey key{static_cast<std::uint32_t>(k0), static_cast<std::uint32_t>(k1),
                      static_cast<std::uint32_t>(nonce >> 32), static_cast<std::uint32_t>(nonce)};

    // Carries the two random key words and the nonce between filler words, 1 + 16 + 8 + 8 + 16 =
    // 49 plain bytes. The service needs k0 and k1 from here to read the name and encipher its
    // answer.
    Buffer keyBlock(RsaBlockCapacity);
    keyBlock.writeByte(RsaBlockMarker);
    for (int i = 0; i < 4; ++i) keyBlock.writeInt(randomWord());
    keyBlock.writeInt(k0);
    keyBlock.writeInt(k1);
    keyBlock.writeLong(static_cast<std::int64_t>(nonce));
    for (int i = 0; i < 4; ++i) keyBlock.writeInt(randomWord());

    Buffer machineBlock(RsaBlockCapacity);
    machineBlock.writeByte(RsaBlockMarker);
    for (int i = 0; i < 3; ++i) machineBlock.writeInt(randomWord());
    machineBlock.writeLong(randomLong());
    machineBlock.writeLong48(randomLong());
    machineBlock.appendBytes(m_setup.machineIdentifier.data(), m_setup.machineIdentifier.size());
    machineBlock.writeLong(randomLong());

    const std::vector<std::uint8_t> keyBytes = Enciphered(keyBlock, *m_setup.key);
    const std::vector<std::uint8_t> machineBytes = Enciphered(machineBlock, *m_setup.key);
    std::vector<std::uint8_t> nameBytes = NameBlock(m_setup.loginName);
    Buffer name(nameBytes.data(), nameBytes.size(), Buffer::BorrowedBytes{});
    // Enciphers nameBytes in place through the borrowed buffer, so it has to come before Message
    // copies them.
    name.xteaEncipher(key, 0, nameBytes.size());
    if (keyBytes.empty() || machineBytes.empty()) return RequestFailed;
    const std::vector<std::uint8_t> message = Message(keyBytes, machineBytes, nameBytes);
    if (message.empty()) return RequestFailed;

    std::string encoded;
    const Base64Codec& codec = Base64Codec::Instance();
    // The standard base64 alphabet contains '+', '/' and '=', which have meanings of their own in
    // a query, so the text is URL-encoded as well below.
    codec.Encode(encoded, message.data(), message.size(), codec.StandardAlphabet());
    HttpRequest request;
    if (!Fetch(request,
               m_setup.serviceAddress + "?data2=" + urlEncode(encoded) +
                   "&dest=" + urlEncode(Destination),
               m_setup.timeoutSeconds)) {
        return RequestFailed;
    }
    std::string address;
    const std::int32_t result =
        ReadReply(std::string_view(reinterpret_cast<const char*>(request.m_body.data()),
                                   request.m_body.size()),
                  key, address);
    if (result != PageOpened) return result;
    const bool opened = m_setup.launcher != nullptr ? OpenUrlInBrowser(address, *m_setup.launcher)
                                                    : OpenUrlInBrowser(address);
    // A browser that did not open is reported as RequestFailed, just like a failed transfer.
    return opened ? PageOpened : RequestFailed;
}

}  // namespace mrth::tarnwick
