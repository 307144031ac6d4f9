// Hostile texts through the decoders of start-up and of small texts from
// files and servers. The first byte selects the decoder; texts that need
// several parts are split at 0 bytes:
//   0: command-line arguments (and launcher links) to start parameters, then
//      the client's start-list check
//   1: host entries and "host:port" texts, configuration addresses
//   2: an RSA key's exponent and modulus as decimal texts
//   3: a proof-of-work challenge (A, D, the text)
//   4: Base64 in either alphabet
//   5: UTF-8 through every reader
//   6: markup
//   7: a configuration text's sections and entries
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Base64.h"
#include "core/Base64Codec.h"
#include "core/Cp1252.h"
#include "core/MarkupText.h"
#include "core/Utf8.h"
#include "platform/Utf16.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/DornNetClient.h"
#include "tarnwick/morvith3/net/AddressList.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "tarnwick/morvith3/world/Client.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"
#include "vethraclient/StartParameters.h"
#include "web/ConfigHost.h"
#include "web/ConfigTextReader.h"
#include "web/ErrorReporter.h"
#include "web/UrlEncode.h"

namespace {

using namespace mrth;
using namespace mrth::tarnwick;

std::vector<std::string> SplitAtZero(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t zero = text.find('\0', start);
        parts.emplace_back(
            text.substr(start, zero == std::string_view::npos ? zero : zero - start));
        if (zero == std::string_view::npos) return parts;
        start = zero + 1;
    }
}

void FuzzArguments(std::string_view text) {
    std::vector<std::string> arguments = SplitAtZero(text);
    arguments.insert(arguments.begin(), "vethraclient");
    const std::vector<std::string> parameters = BuildStartParameters(arguments);
    ErrorReporter reporter;
    Client client(reporter);
    (void)client.parseStartupArguments(parameters);
}

void FuzzHosts(std::string_view text) {
    static const std::vector<std::string> domains{"maker.test", "example"};
    for (const std::string& entry : SplitAtZero(text)) {
        std::string host;
        std::string port;
        AddressList::splitHostAndPort(entry, host, port);
        (void)DornNetClient::isAcceptedHost(entry);
        (void)HostFromUrl(entry);
        (void)classifyConfigHost(entry, domains);
    }
}

void FuzzRsaKey(std::string_view text) {
    const std::vector<std::string> parts = SplitAtZero(text);
    if (parts.size() < 2) return;
    const auto key = RsaPublicKey::fromDecimal(parts[0], parts[1]);
    if (key == nullptr) return;
    const std::uint8_t block[] = {10, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint8_t> out;
    (void)key->encrypt(block, out);
}

void FuzzChallenge(std::span<const std::uint8_t> bytes) {
    Buffer challenge(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) challenge.data()[i] = bytes[i];
    // Difficulties the handler accepts take up to 2^D hashes: keep them small
    // enough to fuzz, and leave the refused ones (above the maximum) as they are.
    if (bytes.size() > 1 && bytes[1] > 8 && bytes[1] <= ProofOfWorkHandler::MaxDifficultyBits)
        challenge.data()[1] = static_cast<std::uint8_t>(bytes[1] % 9);
    challenge.setPosition(0);
    const ProofOfWorkHandler handler;
    (void)handler.respond(challenge);
}

void FuzzBase64(std::string_view text) {
    const Base64Codec& codec = Base64Codec::Instance();
    std::string decoded;
    std::vector<std::uint8_t> bytes;
    (void)Base64::Decode(codec, decoded, text.data(), text.data() + text.size());
    (void)Base64::DecodeBytes(codec, bytes, text.data(), text.data() + text.size());
    std::string encoded;
    codec.Encode(encoded, bytes.data(), bytes.size(), codec.StandardAlphabet());
}

void FuzzUtf8(std::string_view text) {
    std::size_t position = 0;
    std::uint32_t sum = 0;
    while (position < text.size()) sum += Utf8DecodeAt(text.data(), text.size(), position);
    const auto* cursor = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = cursor + text.size();
    std::uint32_t codePoint = 0;
    while (cursor < end) {
        (void)Utf8Decode(cursor, end, codePoint);
        sum += codePoint;
    }
    std::string cp1252;
    (void)Utf8ToCp1252(text, cp1252);
    std::string back;
    (void)Cp1252ToUtf8(text, back);
    std::u16string units;
    (void)Utf8ToUtf16(text.data(), text.size(), units);
    std::string again;
    (void)Utf16ToUtf8(units.data(), units.size(), again);
    (void)urlEncode(text);
    (void)archiveNameHash(text);
    (void)sum;
}

void FuzzConfigText(std::string_view text) {
    ConfigTextReader reader(text);
    std::string section;
    for (int sections = 0; sections < 64; ++sections) {
        for (ConfigEntry entry = reader.nextEntry(); entry.lineNumber != -1;
             entry = reader.nextEntry()) {
        }
        (void)reader.findNextSection();
        if (!reader.nextSectionName(section)) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Accepted start lists make preference files: keep them in a folder of
    // the run's own.
    static test::TempDir home;
    static test::ScopedEnvironment environment;
    environment.SetHome(home.Path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (data[0] % 8) {
        case 0:
            FuzzArguments(text);
            break;
        case 1:
            FuzzHosts(text);
            break;
        case 2:
            FuzzRsaKey(text);
            break;
        case 3:
            FuzzChallenge(rest);
            break;
        case 4:
            FuzzBase64(text);
            break;
        case 5:
            FuzzUtf8(text);
            break;
        case 6:
            (void)StripMarkup(text);
            break;
        default:
            FuzzConfigText(text);
            break;
    }
    return 0;
}
