/*
 * Runs the web login against a local HTTP server and plays the peer's part. A login first fetches
 * a nonce, then sends two RSA blocks and an enciphered name, and turns the reply into a code or
 * opens a web page. The fixture fixes the machine bytes and the random words, so the tests can
 * work out the XTEA key and open or build messages themselves. A reply must be set before the call
 * that asks for it, and the recorded requests are read afterwards.
 */
#include <gtest/gtest.h>
#include <tommath.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/tests/FakeSteam.h"
#include "tarnwick/morvith3/login/WebLogin.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "testsupport/TestRsaKey.h"
#include "web/tests/HttpTestUtil.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;

// All eight bytes differ, so a swapped half or a reversed byte order shows up.
constexpr std::uint64_t TestNonce = 0x0123456789ABCDEFull;

// Plain modular exponentiation with the test private exponent; no padding is removed. The number
// comes back without leading zero bytes, so a block keeps its length only because it starts with a
// nonzero byte, the 1 checked below. Any failure gives an empty vector, which the size checks
// catch.
std::vector<std::uint8_t> OpenWithTestKey(std::span<const std::uint8_t> cipher) {
    mp_int c, n, d, m;
    std::vector<std::uint8_t> plain;
    // mp_init_multi releases what it had set up when it fails, so there is nothing to clear on
    // this return.
    if (mp_init_multi(&c, &n, &d, &m, nullptr) != MP_OKAY) return plain;
    if (mp_from_ubin(&c, cipher.data(), cipher.size()) == MP_OKAY &&
        mp_read_radix(&n, mrth::test::TestRsaModulus, 10) == MP_OKAY &&
        mp_read_radix(&d, mrth::test::TestRsaPrivateExponent, 10) == MP_OKAY &&
        mp_exptmod(&c, &d, &n, &m) == MP_OKAY) {
        plain.resize(mp_ubin_size(&m));
        std::size_t written = 0;
        if (mp_to_ubin(&m, plain.data(), plain.size(), &written) != MP_OKAY) written = 0;
        plain.resize(written);
    }
    mp_clear_multi(&c, &n, &d, &m, nullptr);
    return plain;
}

// Widening to 32 bits before the shift keeps a high first byte from overflowing a signed int.
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::vector<std::uint8_t> Base64Decode(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t value = alphabet.find(c);
        // Characters outside the alphabet, such as the trailing '=' padding, are skipped.
        if (value == std::string::npos) continue;
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        // "QQ==" as an example: two values of 16 give 1040 in 12 bits, and 1040 >> 4 is 65, 'A'.
        // The 4 bits left over are never written.
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present, otherwise the percent sign is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // A plus sign reads as a space, as in a query. One the client left unescaped would
            // therefore drop out of the base64 text and spoil the message's lengths.
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// Most significant byte first: 42 becomes seven zero bytes and 0x2A.
std::string EightBytes(std::uint64_t value) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    return bytes;
}

class WebLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = webtest::StartServer();
        ASSERT_NE(m_server, nullptr);
        m_key = RsaPublicKey::fromDecimal(mrth::test::TestRsaExponent, mrth::test::TestRsaModulus);
        ASSERT_NE(m_key, nullptr);
        for (std::size_t i = 0; i < m_machine.size(); ++i) {
            m_machine[i] = static_cast<std::uint8_t>(0xA0 + i);
        }
    }

    // The setup gets plain pointers to the fixture's key and launcher, so the login must not
    // outlive the fixture. The word counter starts again at 0x11110000 for each login made, which
    // gives them all the same first two key words.
    WebLogin Make(const std::string& name, std::int32_t timeoutSeconds = 5) {
        WebLogin::Setup setup;
        setup.serviceAddress = m_server->Url("/m=accountappeal/login.ws");
        setup.key = m_key.get();
        setup.machineIdentifier = m_machine;
        setup.loginName = name;
        setup.launcher = &m_launcher;
        setup.timeoutSeconds = timeoutSeconds;
        // k0 and k1 are the first two words drawn.
        setup.randomWord = [next = std::uint32_t{0x11110000}]() mutable { return next++; };
        return WebLogin(std::move(setup));
    }

    // The key a login should use: its two drawn words, then the nonce's high and low halves. It
    // must stay in step with the counter in Make.
    static XteaKey KeyOf(std::uint64_t nonce) {
        return {0x11110000u, 0x11110001u, static_cast<std::uint32_t>(nonce >> 32),
                static_cast<std::uint32_t>(nonce)};
    }

    void SetReply(const std::string& body, int status = 200) {
        HttpRoute route = HttpRoute::Text(body);
        route.status = status;
        m_server->SetRoute("/m=accountappeal/login.ws", route);
    }

    std::unique_ptr<mrth::test::HttpTestServer> m_server;
    std::unique_ptr<RsaPublicKey> m_key;
    std::array<std::uint8_t, WebLogin::MachineIdentifierBytes> m_machine{};
    mrth::test::RecordingLauncher m_launcher;
};

TEST_F(WebLoginTest, NonceReplies) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::uint64_t nonce;
    };
    // A nonce is the first eight bytes of a successful reply, and anything after them is ignored.
    // Zero stands for failure: a body too short, or an error status even with a full body.
    const Case cases[] = {
        {"eight bytes", EightBytes(TestNonce), 200, TestNonce},
        {"longer", EightBytes(42) + "tail", 200, 42},
        {"five bytes", "\x01\x02\x03\x04\x05", 200, 0},
        {"error status", EightBytes(TestNonce), 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetReply(c.body, c.status);
        EXPECT_EQ(Make("name").fetchLoginNonce(), c.nonce);
    }
    const auto requests = m_server->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "/m=accountappeal/login.ws?data1=req");
    EXPECT_EQ(requests[0].Header("connection"), "close");
}

TEST_F(WebLoginTest, PeerOpensEveryBlock) {
    SetReply("WRONG");
    ASSERT_EQ(Make("Ada Lovel").submitSocialLogin(TestNonce), WebLogin::Wrong);
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& target = requests[0].target;
    const std::size_t data = target.find("?data2=");
    const std::size_t dest = target.find("&dest=");
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(dest, std::string::npos);
    EXPECT_EQ(target.substr(dest), "&dest=passwordchoice.ws");
    // 7 is the length of "?data2=". The percent escapes come off first, then the base64.
    const auto message = Base64Decode(PercentDecode(target.substr(data + 7, dest - data - 7)));

    ASSERT_GE(message.size(), 2u);
    EXPECT_EQ(message[0], 2);
    std::size_t at = 1;
    // An RSA block is a length byte, a two-byte cipher length and the cipher, so the first length
    // is the second plus 2. A failed assertion leaves just this lambda, not the test; plain then
    // stays empty and the size check after the call stops it.
    auto nextRsa = [&](std::vector<std::uint8_t>& plain) {
        ASSERT_LT(at, message.size());
        const std::size_t length = message[at++];
        ASSERT_LE(at + length, message.size());
        ASSERT_GE(length, 2u);
        const std::size_t cipherLength = std::size_t{message[at]} << 8 | message[at + 1];
        ASSERT_EQ(cipherLength + 2, length);
        plain = OpenWithTestKey({message.data() + at + 2, cipherLength});
        at += length;
    };
    std::vector<std::uint8_t> keyBlock;
    nextRsa(keyBlock);
    // 49 bytes: the leading 1, 16 bytes not looked at here, then at 17 the four key words, two
    // drawn and two from the nonce, and 16 more.
    ASSERT_EQ(keyBlock.size(), 1u + 16 + 8 + 8 + 16);
    EXPECT_EQ(keyBlock[0], 1);
    EXPECT_EQ(Be32(&keyBlock[17]), 0x11110000u);
    EXPECT_EQ(Be32(&keyBlock[21]), 0x11110001u);
    EXPECT_EQ(Be32(&keyBlock[25]), static_cast<std::uint32_t>(TestNonce >> 32));
    EXPECT_EQ(Be32(&keyBlock[29]), static_cast<std::uint32_t>(TestNonce));

    std::vector<std::uint8_t> machineBlock;
    nextRsa(machineBlock);
    ASSERT_EQ(machineBlock.size(), 1u + 12 + 8 + 6 + 24 + 8);
    EXPECT_EQ(machineBlock[0], 1);
    // The identifier starts at 1 + 12 + 8 + 6 = 27.
    EXPECT_TRUE(std::equal(m_machine.begin(), m_machine.end(), machineBlock.begin() + 27));

    ASSERT_LE(at + 2, message.size());
    const std::size_t nameLength = std::size_t{message[at]} << 8 | message[at + 1];
    at += 2;
    // The enciphered name is the last part, so its length must reach exactly to the message's end.
    ASSERT_EQ(at + nameLength, message.size());
    std::vector<std::uint8_t> name(message.begin() + static_cast<std::ptrdiff_t>(at),
                                   message.end());
    XteaDecipher(name, KeyOf(TestNonce));
    // Nine characters and seven zeros fill two 8-byte blocks. The explicit 16 keeps the zeros,
    // which a plain C string would end at.
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string("Ada Lovel\0\0\0\0\0\0\0", 16));
}

TEST_F(WebLoginTest, NameBlockSizes) {
    // The size is the next multiple of 8 above the length, so at least one zero follows the name:
    // 7 gives 8, but 8 gives 16.
    EXPECT_EQ(WebLogin::NameBlock("1234567").size(), 8u);
    EXPECT_EQ(WebLogin::NameBlock("12345678").size(), 16u);
    EXPECT_EQ(WebLogin::NameBlock("").size(), 8u);
    // Two UTF-8 bytes, one code page byte: sized by the UTF-8 length.
    const auto block = WebLogin::NameBlock("\xc3\xa9");
    ASSERT_EQ(block.size(), 8u);
    EXPECT_EQ(block[0], 0xE9);
    EXPECT_EQ(block[1], 0);
}

TEST_F(WebLoginTest, RepliesGiveTheirCodes) {
    std::string address = "https://recover.example.test/page?x=1";
    // The address has 37 characters and 37 % 8 is 5, so three zeros bring it to 40, a whole number
    // of cipher blocks.
    std::string enciphered = address + std::string(8 - address.size() % 8, '\0');
    std::vector<std::uint8_t> bytes(enciphered.begin(), enciphered.end());
    // Every login made below draws the same first words, so one enciphered body suits them all.
    XteaEncipher(bytes, KeyOf(TestNonce));
    enciphered.assign(bytes.begin(), bytes.end());

    struct Case {
        const char* name;
        std::string body;
        int status;
        std::int32_t code;
    };
    const Case cases[] = {
        {"offline", "OFFLINE", 200, WebLogin::Offline},
        {"wrong", "WRONG", 200, WebLogin::Wrong},
        {"reload", "RELOAD", 200, WebLogin::Reload},
        {"social", "Not permitted for social network accounts.", 200, WebLogin::SocialAccount},
        // Not the word: an address, and 8 bytes decipher to no web address.
        {"offline and newline", "OFFLINE\n", 200, WebLogin::RequestFailed},
        {"13 bytes", "0123456789abc", 200, WebLogin::RequestFailed},
        {"error status", "OFFLINE", 400, WebLogin::RequestFailed},
        {"address", enciphered, 200, WebLogin::PageOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_launcher.launches.clear();
        SetReply(c.body, c.status);
        EXPECT_EQ(Make("name").submitSocialLogin(TestNonce), c.code);
        if (c.code == WebLogin::PageOpened) {
            ASSERT_EQ(m_launcher.launches.size(), 1u);
            // The launcher gets the address as its last argument, with the zero padding cut off.
            EXPECT_EQ(m_launcher.launches[0].back(), address);
        }
    }
    // The launcher refusing: the page was not opened.
    m_launcher.answer = false;
    SetReply(enciphered);
    // The reply is the one that succeeded above; the launcher's refusal alone changes the code.
    EXPECT_EQ(Make("name").submitSocialLogin(TestNonce), WebLogin::RequestFailed);
}

TEST_F(WebLoginTest, SilentPeerTimesOut) {
    // The server accepts but never answers, so both calls have to end by their one-second limit.
    m_server->SetRoute("/m=accountappeal/login.ws", HttpRoute::Silence());
    EXPECT_EQ(Make("name", 1).fetchLoginNonce(), 0u);
    EXPECT_EQ(Make("name", 1).submitSocialLogin(TestNonce), WebLogin::RequestFailed);
}

TEST(WebLoginReply, OfflineWithNewlineIsTreatedAsAnAddress) {
    std::string address;
    const XteaKey key{1, 2, 3, 4};
    // ReadReply only sorts the reply and deciphers it. Whether the result is a web address is
    // decided later, which is why the same body gives RequestFailed through submitSocialLogin.
    EXPECT_EQ(WebLogin::ReadReply("OFFLINE\n", key, address), WebLogin::PageOpened);
    EXPECT_LE(address.size(), 8u);
    EXPECT_EQ(WebLogin::ReadReply("", key, address), WebLogin::RequestFailed);
}

}  // namespace
}  // namespace mrth::tarnwick
