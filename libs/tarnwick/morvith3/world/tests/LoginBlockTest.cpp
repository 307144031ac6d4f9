// The login name hash, the credentials' part, the machine record and the
// login block as the fake game server decodes it with the test private key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "LoginTestSupport.h"
#include "gameserver/FakeGameServer.h"
#include "gameserver/LoginBlockDecoder.h"
#include "platform/SystemInfo.h"
#include "platform/SystemProbe.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "tarnwick/morvith3/world/LoginBlock.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/MachineInfo.h"
#include "testsupport/TestRsaKey.h"

namespace mrth::tarnwick {
namespace {

// Checks the login message from its smallest pieces up to the whole encrypted block. The name
// hash, the credentials and the machine record are tested alone first, by comparing their written
// bytes with literals. The LoginBlockBuild tests then take the full round trip: the fixture fills
// one LoginBlockFields, LoginBlock::build encrypts it with the public key, and the decoder opens
// it with the private exponent, so a test sees what a server would read. The last test runs a
// client through shutdown to see which parts of its machine record survive.
std::vector<std::uint8_t> Written(const Buffer& buffer) {
    return {buffer.data(), buffer.data() + buffer.position()};
}

// Gives the exact bytes that writeTo puts out, cut at the write position, so a missing terminator
// or a stray extra byte makes the comparison fail.
std::vector<std::uint8_t> CredentialBytes(const LoginCredentials& credentials) {
    Buffer out(64);
    credentials.writeTo(out);
    return Written(out);
}

TEST(LoginNameHash, IgnoresCaseAndPunctuationAndCountsTwelveSymbols) {
    EXPECT_EQ(computeLoginNameHash(""), 0);
    EXPECT_EQ(computeLoginNameHash("a"), 97);
    // Pins both the multiplier and the order: 97 * 31 + 98 = 3105, so the earlier letter is the
    // one multiplied.
    EXPECT_EQ(computeLoginNameHash("ab"), 97 * 31 + 98);
    const std::int32_t plain = computeLoginNameHash("player one");
    EXPECT_NE(plain, 0);
    // The name with two spaces at both ends shows that outer separators are dropped before symbols
    // are counted, while an inner space, hyphen, underscore or full stop all hash alike.
    for (const char* name :
         {"Player One", "PLAYER-ONE", "player_one", "  player one  ", "player.one"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(computeLoginNameHash(name), plain);
    }
    // Sixteen letters hash like their first twelve. The next check compares eleven with twelve,
    // which proves that the twelfth symbol still counts and the cut is not made earlier.
    EXPECT_EQ(computeLoginNameHash("abcdefghijklmnop"), computeLoginNameHash("abcdefghijkl"));
    EXPECT_NE(computeLoginNameHash("abcdefghijk"), computeLoginNameHash("abcdefghijkl"));
}

TEST(LoginCredentialsPart, WritesItsKindAndSecret) {
    LoginCredentials credentials(nullptr);
    // Before a kind is set, the part is the single byte 0xFF with no text after it.
    EXPECT_EQ(CredentialBytes(credentials), (std::vector<std::uint8_t>{0xFF}));
    // setKind also takes over the name and returns its hash. KindNothing then writes its kind byte
    // alone, although a password was passed in.
    EXPECT_EQ(credentials.setKind(LoginCredentials::KindNothing, "name", "pw"),
              computeLoginNameHash("name"));
    EXPECT_EQ(CredentialBytes(credentials), (std::vector<std::uint8_t>{3}));
    credentials.setKind(LoginCredentials::KindProviderToken, "name", "pw");
    // With no provider attached, this kind sends the password text, ended by a zero byte. The next
    // test shows the same kind with a provider, where the text comes from the provider's token
    // instead.
    EXPECT_EQ(CredentialBytes(credentials), (std::vector<std::uint8_t>{2, 'p', 'w', 0}));
    credentials.setKind(LoginCredentials::KindPassword, "name", "pw");
    EXPECT_EQ(CredentialBytes(credentials), (std::vector<std::uint8_t>{0, 'p', 'w', 0}));
    EXPECT_FALSE(credentials.isSessionKind());
    credentials.setPasswordKind(true, "name", "pw");
    EXPECT_TRUE(credentials.isSessionKind());
    credentials.reset();
    // reset takes back the kind but leaves the name hash; it takes clearProvider to bring the hash
    // to 0. Swapping the two calls would hide that difference.
    EXPECT_EQ(CredentialBytes(credentials), (std::vector<std::uint8_t>{0xFF}));
    EXPECT_EQ(credentials.getLoginNameHash(), computeLoginNameHash("name"));
    credentials.clearProvider();
    EXPECT_EQ(credentials.getLoginNameHash(), 0);
}

// A Steam sign-in leaves its code as the provider's token. Kinds 7 and 8
// send that token, so setting them keeps it; every other kind starts the
// provider's session over.
TEST(LoginCredentialsPart, ProviderTokenKindsKeepTheSignInToken) {
    SteamBridgeSlot slot;
    AppContext context(slot);
    logintest::TestProvider provider(context);
    LoginCredentials credentials(&provider);
    // The expected bytes tell the two token behaviours apart: kinds 7 and 8 send "code", while
    // kind 2 also reads the provider but finds an empty token, leaving just its terminator. The
    // password kind sends "pw" and ignores the token.
    const struct {
        std::int32_t kind;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {LoginCredentials::KindSessionToken, {7, 'c', 'o', 'd', 'e', 0}},
        {LoginCredentials::KindSessionTokenAlt, {8, 'c', 'o', 'd', 'e', 0}},
        {LoginCredentials::KindProviderToken, {2, 0}},
        {LoginCredentials::KindPassword, {0, 'p', 'w', 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The token is set again on each pass, and before setKind, because some kinds clear it;
        // otherwise one case would depend on the case before it.
        provider.setToken("code", SignInCodeReady);
        EXPECT_EQ(credentials.setKind(c.kind, "name", "pw"), computeLoginNameHash("name"));
        EXPECT_EQ(CredentialBytes(credentials), c.bytes);
    }
}

// A machine with nothing to report; the test sets the description's fields.
class BlankProbe final : public SystemProbe {
public:
    bool Cpuid(std::uint32_t, os::CpuidRegisters&) const override { return false; }
    std::uint32_t ProcessorCount() const override { return 1; }
    std::uint64_t TotalMemoryBytes() const override { return 0; }
    std::string KernelRelease() const override { return {}; }
    std::vector<os::DisplayAdapter> DisplayAdapters() const override { return {}; }
    bool ProcessMemory(std::uint64_t&, std::uint64_t&) override { return false; }
};

// Switches the time zone of the whole process for one scope and puts the earlier setting back at
// its end, so a test of local time gives the same result on a machine in any zone.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may no longer be valid once the variable changes.
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; not every local time function is required to do that
        // by itself.
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

TEST(MachineRecord, TakesTheDriverMonthInLocalTime) {
    SystemInfo description(std::make_unique<BlankProbe>());
    description.m_cpuVendor = "VendorText";
    description.m_processorCount = 6;
    description.m_logicalProcessorCount = 6;
    description.m_totalMemoryMb = 2048;
    description.m_platformName = "QUARNEL-Linux-64";
    description.m_driverDate = 1609461000;  // 2021-01-01 00:30 UTC
    // EST5 is five hours behind UTC with no summer time, so 00:30 on 1 January 2021 becomes 19:30
    // on 31 December 2020. Month and year both differ from the UTC ones, which a conversion in UTC
    // would get wrong.
    ScopedTimeZone zone("EST5");
    MachineInfo info;
    info.collect(description, "Renderer", "4.5");
    EXPECT_EQ(info.m_driverMonth, 12);
    EXPECT_EQ(info.m_driverYear, 2020);
    EXPECT_EQ(info.m_osType, 0);
    EXPECT_EQ(info.m_osVersion, 0);
    EXPECT_EQ(info.m_processorCount, info.m_logicalProcessorCount);
    EXPECT_TRUE(info.m_platformExtra.empty());
    EXPECT_EQ(info.m_glRenderer, "Renderer");

    // A date of 0 means that none is known. It must give 0 and 0, not the epoch turned into a
    // date, which in this zone would be December 1969.
    description.m_driverDate = 0;
    MachineInfo undated;
    undated.collect(description, "", "");
    EXPECT_EQ(undated.m_driverMonth, 0);
    EXPECT_EQ(undated.m_driverYear, 0);
}

TEST(MachineRecord, EncodesTheBlockByteForByte) {
    MachineInfo info;
    // Any non-zero value would do here: the 7 comes out as 1, so the encoder writes a flag and not
    // the number itself.
    info.m_is64Bit = 7;
    // Three different bytes show that the memory size is written in three bytes, highest first.
    info.m_memoryMiB = 0x010203;
    info.m_glRenderer = "R";
    info.m_glVersion = "V";
    info.m_driverMonth = 12;
    info.m_driverYear = 2020;
    info.m_cpuVendor = "C";
    info.m_processorCount = 4;
    info.m_logicalProcessorCount = 4;
    info.m_cpuFeaturesEcx = 0x11223344;
    info.m_cpuSignature = 0x000906EA;
    info.m_platformName = "P";
    // The buffer gets exactly the size that encodedBytes predicts. The checks at the end hold the
    // two methods together: the write position must reach the capacity, 59 bytes for these values,
    // without running over it. A field added to encode has to be counted in encodedBytes too.
    Buffer out(info.encodedBytes());
    info.encode(out);
    // Each text is a zero byte, its characters and a closing zero, so an empty text still takes
    // two bytes. Numbers wider than a byte go highest byte first: the year 2020 is 0x07, 0xE4.
    const std::vector<std::uint8_t> expected{
        9,    0,    1,    0,    0,                        // version, OS kind, 64-bit, version code
        0,    0,    0,    0,    0,    0, 0,               // reserved
        1,    0x01, 0x02, 0x03, 0,    0,                  // constant, memory, reserved
        0,    0,    0,    'R',  0,    0, 0,   0, 'V', 0,  // spare, renderer, spare, version
        12,   0x07, 0xE4,                                 // driver month and year
        0,    'C',  0,    0,    0,                        // vendor, brand
        4,    4,                                          // processor counts
        0x11, 0x22, 0x33, 0x44, 0,    0, 0,   0, 0,   0, 0,
        0,    0x00, 0x09, 0x06, 0xEA, 0, 'P', 0, 0,   0,  // platform text, extra
    };
    EXPECT_EQ(Written(out), expected);
    EXPECT_EQ(out.position(), out.capacity());
    EXPECT_FALSE(out.hasOverrun());
}

class LoginBlockBuild : public ::testing::Test {
protected:
    void SetUp() override {
        key = RsaPublicKey::fromDecimal(test::TestRsaExponent, test::TestRsaModulus);
        // A fatal check, because decode dereferences the key; when it fails in SetUp the test body
        // is not run.
        ASSERT_NE(key, nullptr);
        info.m_platformName = "QUARNEL-Linux-64";
        fields.revision = 212;
        fields.buildConstant = 77;
        fields.seeds = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
        fields.serverKey = 0x1122334455667788ULL;
        fields.loginName = "Player One";
        fields.flags = 2;
        fields.canvasWidth = 765;
        fields.canvasHeight = 503;
        fields.machineId.fill(0xFF);
        fields.aParameter = -5;
        // The fields hold a pointer to the fixture's record, so a change to info made before
        // decode reaches the block.
        fields.machineInfo = &info;
        // Gives each archive a checksum that ends in its own number, for example 0xA0B0C005 for
        // archive 5, so a checksum written to the wrong slot can be recognised.
        for (std::size_t id = 0; id < fields.archiveCrcs.size(); ++id) {
            fields.archiveCrcs[id] = 0xA0B0C000u + static_cast<std::uint32_t>(id);
        }
    }
    // Builds from the current fields and decodes the result, so a test sets its fields first. The
    // checks here are non-fatal because the method returns a value; after a failure the caller
    // gets whatever was decoded so far.
    test::DecodedLoginBlock decode() {
        Buffer out;
        std::string error;
        EXPECT_TRUE(LoginBlock::build(fields, *key, out, error)) << error;
        test::DecodedLoginBlock block;
        EXPECT_TRUE(test::DecodeLoginBlock({out.data(), out.position()}, test::TestRsaModulus,
                                           test::TestRsaPrivateExponent, block, error))
            << error;
        return block;
    }

    std::unique_ptr<RsaPublicKey> key;
    MachineInfo info;
    LoginBlockFields fields;
};

TEST_F(LoginBlockBuild, DecodesToEveryField) {
    LoginCredentials credentials(nullptr);
    credentials.setKind(LoginCredentials::KindPassword, "Player One", "open sesame");
    fields.credentials = &credentials;
    const test::DecodedLoginBlock block = decode();
    EXPECT_EQ(block.type, 16);
    // The length leaves out the three bytes in front of the body: the type and the length field.
    EXPECT_EQ(static_cast<std::size_t>(block.length) + 3, block.totalBytes);
    EXPECT_EQ(block.revision, 212);
    EXPECT_EQ(block.seeds, fields.seeds);
    EXPECT_EQ(block.serverKey, fields.serverKey);
    EXPECT_EQ(block.secret, "open sesame");
    EXPECT_EQ(block.loginName, "Player One");
    EXPECT_EQ(block.flags, 2);
    EXPECT_EQ(block.canvasWidth, 765);
    EXPECT_EQ(block.canvasHeight, 503);
    EXPECT_EQ(block.sessionParameter, "");
    EXPECT_EQ(block.aParameter, -5);
    EXPECT_EQ(block.buildConstant, 77);
    Buffer encoded(info.encodedBytes());
    info.encode(encoded);
    EXPECT_EQ(block.machineInfo, Written(encoded));
    // CrcSlots maps positions in the block to archives. A negative archive marks a slot with no
    // archive behind it, which is sent as 0.
    for (std::size_t slot = 0; slot < LoginBlock::CrcSlots.size(); ++slot) {
        SCOPED_TRACE(slot);
        const std::int32_t archive = LoginBlock::CrcSlots[slot].archive;
        EXPECT_EQ(block.archiveCrcs[slot],
                  archive < 0 ? 0u : 0xA0B0C000u + static_cast<std::uint32_t>(archive));
    }
}

TEST_F(LoginBlockBuild, WritesTheAuthenticatorPartByKind) {
    struct Case {
        std::int32_t kind;
        std::int32_t value;
        bool dateOfBirth;
        int byte;
        std::vector<std::uint8_t> bytes;
    };
    // Kind 0 sends all four bytes of the value. Kinds 1 and 3 send three and a zero: 123456 is
    // 0x01E240. Kinds 2 and 4 send zeros whatever the value is. In the last case an entered date
    // of birth replaces both kind and value: the byte becomes 4 and 12345 is sent as 0x3039.
    const Case cases[] = {
        {0, 0, false, 0, {0, 0, 0, 0}},
        {0, 0x01020304, false, 0, {1, 2, 3, 4}},
        {1, 123456, false, 1, {0x01, 0xE2, 0x40, 0x00}},
        {3, 123456, false, 3, {0x01, 0xE2, 0x40, 0x00}},
        {2, 123456, false, 2, {0, 0, 0, 0}},
        {4, 123456, false, 4, {0, 0, 0, 0}},
        {1, 123456, true, 4, {0x00, 0x00, 0x30, 0x39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fields.authenticatorKind = c.kind;
        fields.authenticatorValue = c.value;
        fields.dateOfBirthEntered = c.dateOfBirth;
        // Set in every case, so those without dateOfBirthEntered also prove that the date alone is
        // not sent.
        fields.dateOfBirth = 12345;
        const test::DecodedLoginBlock block = decode();
        EXPECT_EQ(block.authenticatorKind, c.byte);
        EXPECT_EQ(block.authenticatorBytes, c.bytes);
        EXPECT_EQ(block.credentialKind, 0xFF);
    }
}

TEST_F(LoginBlockBuild, AReconnectCarriesThePreviousSeedsOnly) {
    fields.reconnect = true;
    fields.previousSeeds = {9, 8, 7, 6};
    LoginCredentials credentials(nullptr);
    // Real credentials are attached on purpose: the block must leave the secret out because of the
    // reconnect, not because there was none.
    credentials.setKind(LoginCredentials::KindPassword, "Player One", "open sesame");
    fields.credentials = &credentials;
    const test::DecodedLoginBlock block = decode();
    EXPECT_EQ(block.type, 18);
    EXPECT_EQ(block.previousSeeds, fields.previousSeeds);
    // One leading byte, four seeds of four bytes, the eight-byte server key and the four previous
    // seeds: 41 bytes, which leaves no room for an authenticator part.
    EXPECT_EQ(block.plainText.size(), 1u + 16 + 8 + 16);
    EXPECT_FALSE(block.hasSecret);
}

TEST_F(LoginBlockBuild, RefusesWhatTheKeyCannotCarry) {
    LoginCredentials credentials(nullptr);
    // RSA can only carry a number below its modulus. 200 characters pass the fixed limit of 500
    // but are too long for this key; the 600 further down meet the fixed limit and get a different
    // message.
    credentials.setKind(LoginCredentials::KindPassword, "Player One", std::string(200, 'p'));
    fields.credentials = &credentials;
    Buffer out;
    std::string error;
    EXPECT_FALSE(LoginBlock::build(fields, *key, out, error));
    EXPECT_NE(error.find("modulus"), std::string::npos) << error;
    credentials.setKind(LoginCredentials::KindPassword, "Player One", std::string(600, 'p'));
    EXPECT_FALSE(LoginBlock::build(fields, *key, out, error));
    EXPECT_NE(error.find("500"), std::string::npos) << error;
    // Neither refusal has written anything to the output, so a caller has no partial block to
    // discard.
    EXPECT_EQ(out.position(), 0u);
}

using MachineTextsAtShutdown = logintest::LoginTest;

// Nothing reads the texts after the shutdown; the numbers stay with the
// client until it goes.
TEST_F(MachineTextsAtShutdown, AreEmptiedWhileTheNumbersStay) {
    // A reference into the client, read again after shutdown; the record therefore has to outlive
    // that call.
    MachineInfo& info = client.machineInfo();
    info.m_glRenderer = "Renderer";
    info.m_glVersion = "4.5";
    info.m_cpuVendor = "Vendor";
    info.m_cpuBrand = "Brand";
    info.m_platformName = "Platform";
    info.m_spareText1 = "one";
    info.m_spareText2 = "two";
    info.m_platformExtra = "extra";
    info.m_memoryMiB = 2048;
    info.m_processorCount = 6;
    info.m_driverYear = 2020;
    client.shutdown();
    for (const std::string* text :
         {&info.m_glRenderer, &info.m_glVersion, &info.m_cpuVendor, &info.m_cpuBrand,
          &info.m_platformName, &info.m_spareText1, &info.m_spareText2, &info.m_platformExtra})
        EXPECT_TRUE(text->empty()) << *text;
    EXPECT_EQ(info.m_memoryMiB, 2048u);
    EXPECT_EQ(info.m_processorCount, 6u);
    EXPECT_EQ(info.m_driverYear, 2020);
}

}  // namespace
}  // namespace mrth::tarnwick
