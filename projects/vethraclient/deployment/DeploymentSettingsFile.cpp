#include "vethraclient/deployment/DeploymentSettingsFile.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/os/OsErrorText.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsProcess.h"

namespace mrth {
namespace {

constexpr std::int64_t MinPort = 1;
constexpr std::int64_t MaxPort = 65535;
constexpr std::size_t MaxNameBytes = 253;
constexpr std::size_t MaxAddressBytes = 2048;
constexpr std::size_t MaxPathBytes = 4096;
constexpr std::size_t MaxTokenBytes = 1024;
// Hexadecimal digits of a key: 8192 bits, far above any key in use.
constexpr std::size_t MaxKeyDigits = 2048;
constexpr std::size_t MaxCacheHosts = 16;
// The smallest login key: room for the 41 bytes of a reconnect's secret
// part and the short credentials of a sign-in.
constexpr std::size_t MinLoginModulusBits = 512;
// The smallest master-index key: the signature block it opens is a 65-byte
// number, which must lie below the modulus.
constexpr std::size_t MinMasterModulusBits = 513;
// Nesting the decoder follows; a settings file needs three levels.
constexpr int MaxJsonDepth = 16;

constexpr const char* WebServiceSection = "webService";
constexpr const char* GameServiceSection = "gameService";
constexpr const char* SteamSection = "steam";
constexpr const char* SignInSection = "signIn";

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.';
}

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

bool HasControlOrSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

// A DNS name or an IPv4 literal: letters, digits, '-' and '.', no empty label.
bool IsHostName(std::string_view text) {
    if (text.empty() || text.size() > MaxNameBytes) return false;
    if (!std::all_of(text.begin(), text.end(), IsNameCharacter)) return false;
    if (text.front() == '.' || text.back() == '.' || text.front() == '-') return false;
    return text.find("..") == std::string_view::npos;
}

// Lower case, leading zeros dropped ("0" stays), so one key has one text.
std::string NormalisedHex(std::string_view hex) {
    std::string out;
    out.reserve(hex.size());
    for (const char c : hex) out += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    const std::size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : out.substr(first);
}

// Control characters of a file (in a key's name, in the reader's quote of
// it) must not reach a terminal as they are.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return out;
}

std::string CollapseWhitespace(std::string_view text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The bits of a normalised hexadecimal number ("0" has none).
std::size_t HexBits(const std::string& hex) {
    if (hex.empty() || hex == "0") return 0;
    const char first = hex.front();
    const int value = first <= '9' ? first - '0' : first - 'a' + 10;
    std::size_t bits = 4 * (hex.size() - 1);
    for (int v = value; v != 0; v >>= 1) ++bits;
    return bits;
}

// Each check answers what is wrong with a text, or nothing; it may put the
// text in its one form.
using TextCheck = std::string (*)(std::string& text);

std::string HostNameFault(std::string& text) {
    return IsHostName(text) ? std::string() : "is not a host name";
}

// "host" or "host:port".
std::string HostAndPortFault(std::string& text) {
    const std::size_t colon = text.find(':');
    if (!IsHostName(std::string_view(text).substr(0, colon))) {
        return "is not a host name with an optional :port";
    }
    if (colon == std::string::npos) return {};
    const std::string port = text.substr(colon + 1);
    const bool digits =
        !port.empty() && port.size() <= 5 &&
        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::int64_t number = digits ? std::stoll(port) : 0;
    if (!digits || number < MinPort || number > MaxPort) {
        return "port " + port + " is outside 1..65535";
    }
    return {};
}

std::string WebAddressFault(std::string& text) {
    const bool web = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
    if (!web) return "must be an http:// or https:// address";
    if (text.size() > MaxAddressBytes || HasControlOrSpace(text)) return "is not a usable address";
    return {};
}

// Empty, or an absolute path: a relative one would depend on where the
// program was started.
std::string AbsolutePathFault(std::string& text) {
    if (!text.empty() && text.front() != '/') return "must be an absolute path";
    if (text.size() > MaxPathBytes || HasControl(text)) return "is not a usable path";
    return {};
}

std::string TokenFault(std::string& text) {
    if (text.size() > MaxTokenBytes) {
        return "is longer than " + std::to_string(MaxTokenBytes) + " bytes";
    }
    return {};
}

// A text the sign-in sends in its requests and --print-settings shows: no
// control character, which no address or form takes and a terminal acts on.
std::string PlainTextFault(std::string& text) {
    if (HasControl(text)) return "has a control character";
    return TokenFault(text);
}

// Empty (no key) or hexadecimal digits, kept normalised.
std::string HexKeyFault(std::string& text) {
    if (!std::all_of(text.begin(), text.end(), IsHexDigit)) return "is not hexadecimal";
    if (text.size() > MaxKeyDigits) {
        return "has more than " + std::to_string(MaxKeyDigits) + " digits";
    }
    if (!text.empty()) text = NormalisedHex(text);
    return {};
}

// Reads the members of one section into its record's fields. Every read
// answers false with the fault set; the first fault ends the decoding.
class SectionReader {
public:
    SectionReader(const Json::Value& object, std::string section, SettingsFault& fault)
        : m_object(object), m_section(std::move(section)), m_fault(fault) {}

    // Refuses members outside names.
    bool OnlyMembers(std::initializer_list<const char*> names) {
        for (const std::string& member : m_object.getMemberNames()) {
            const bool known = std::any_of(names.begin(), names.end(),
                                           [&](const char* name) { return member == name; });
            if (!known) return Fail(member, "unknown key");
        }
        return true;
    }

    bool Bool(const char* name, bool& out) {
        const Json::Value* value = Find(name);
        if (value == nullptr) return true;
        if (!value->isBool()) return Fail(name, "must be true or false");
        out = value->asBool();
        return true;
    }

    template <typename Integer>
    bool Whole(const char* name, Integer& out) {
        const Json::Value* value = Find(name);
        if (value == nullptr) return true;
        std::int64_t number = 0;
        if (!ReadWhole(*value, name, std::numeric_limits<Integer>::min(),
                       std::numeric_limits<Integer>::max(), "", number)) {
            return false;
        }
        out = static_cast<Integer>(number);
        return true;
    }

    // How long the client waits on a peer before it gives up: 0 (or below
    // 0, where the field is signed) would let it wait for ever.
    template <typename Integer>
    bool Limit(const char* name, Integer& out) {
        if (Find(name) == nullptr) return true;
        Integer value = out;
        if (!Whole(name, value)) return false;
        if (value < 1) {
            return Fail(name, std::to_string(value) +
                                  " switches the limit off; it must be at least 1");
        }
        out = value;
        return true;
    }

    // Any unsigned 64-bit number (the stand-in's user id).
    bool Unsigned64(const char* name, std::uint64_t& out) {
        const Json::Value* value = Find(name);
        if (value == nullptr) return true;
        if (PastSixtyFourBits(*value)) {
            return Fail(name, "is out of range: 0.." +
                                  std::to_string(std::numeric_limits<std::uint64_t>::max()));
        }
        if (value->type() != Json::intValue && value->type() != Json::uintValue) {
            return Fail(name, "must be a whole number");
        }
        if (value->type() == Json::intValue && value->asLargestInt() < 0) {
            return Fail(name, std::to_string(value->asLargestInt()) + " is below 0");
        }
        out = value->asLargestUInt();
        return true;
    }

    bool Port(const char* name, std::int32_t& out) {
        const Json::Value* value = Find(name);
        if (value == nullptr) return true;
        std::int64_t port = 0;
        if (!ReadWhole(*value, name, MinPort, MaxPort, "port ", port)) return false;
        out = static_cast<std::int32_t>(port);
        return true;
    }

    bool PortPair(const char* name, std::array<std::int32_t, 2>& out) {
        const Json::Value* value = Find(name);
        if (value == nullptr) return true;
        if (!value->isArray() || value->size() != out.size()) {
            return Fail(name, "must be an array of 2 ports");
        }
        std::array<std::int32_t, 2> ports{};
        for (Json::ArrayIndex i = 0; i < value->size(); ++i) {
            std::int64_t port = 0;
            if (!ReadWhole((*value)[i], Indexed(name, i), MinPort, MaxPort, "port ", port)) {
                return false;
            }
            ports[i] = static_cast<std::int32_t>(port);
        }
        out = ports;
        return true;
    }

    // A string member, taken when check finds nothing wrong with it.
    bool Text(const char* name, std::string& out, TextCheck check) {
        const Json::Value* value = Find(name);
        if (value == nullptr) return true;
        return TakeText(*value, name, check, out);
    }

    template <std::size_t Count>
    bool TextPair(const char* name, std::array<std::string, Count>& out, TextCheck check) {
        std::vector<std::string> items;
        if (!TextArray(name, items, check, out.size(), out.size())) return false;
        if (!items.empty()) std::move(items.begin(), items.end(), out.begin());
        return true;
    }

    // An array of minCount to maxCount strings, each passing check.
    bool TextArray(const char* name, std::vector<std::string>& out, TextCheck check,
                   std::size_t minCount, std::size_t maxCount) {
        const Json::Value* value = Find(name);
        if (value == nullptr) return true;
        if (!value->isArray() || value->size() < minCount || value->size() > maxCount) {
            const std::string count = minCount == maxCount ? std::to_string(minCount)
                                                           : "at most " + std::to_string(maxCount);
            return Fail(name, "must be an array of " + count + " strings");
        }
        std::vector<std::string> items(value->size());
        for (Json::ArrayIndex i = 0; i < value->size(); ++i) {
            if (!TakeText((*value)[i], Indexed(name, i), check, items[i])) return false;
        }
        out = std::move(items);
        return true;
    }

    // A key is both halves or neither; a zero exponent or a modulus below 2
    // encrypts nothing, an exponent of 1 leaves every block as it is, and an
    // RSA modulus, the product of two odd primes, is odd.
    bool KeyPair(const char* exponentName, const std::string& exponent, const char* modulusName,
                 const std::string& modulus) {
        if (exponent.empty() != modulus.empty()) {
            return exponent.empty() ? Fail(exponentName,
                                           std::string("is empty while ") + modulusName + " is set")
                                    : Fail(modulusName, std::string("is empty while ") +
                                                            exponentName + " is set");
        }
        if (exponent == "0") return Fail(exponentName, "must not be 0");
        if (exponent == "1") {
            return Fail(exponentName,
                        "must be above 1: an exponent of 1 leaves every block as it is");
        }
        if (modulus == "0" || modulus == "1") return Fail(modulusName, "must be above 1");
        if (!modulus.empty() &&
            std::string_view("02468ace").find(modulus.back()) != std::string_view::npos) {
            return Fail(modulusName, "is even, which no RSA modulus is");
        }
        return true;
    }

    // Checked once the modulus is known to be large enough, which says more
    // about a key that is too small.
    bool ExponentBelowModulus(const char* exponentName, const std::string& exponent,
                              const char* modulusName, const std::string& modulus) {
        // Without leading zeros the longer number is the larger, and digits
        // sort below letters.
        const bool below = exponent.size() != modulus.size() ? exponent.size() < modulus.size()
                                                             : exponent < modulus;
        if (modulus.empty() || below) return true;
        return Fail(exponentName,
                    std::string("must be below ") + modulusName + ", as every RSA exponent is");
    }

    // The login key must hold the secret part of a login block (a
    // reconnect's is 41 bytes, a sign-in's adds the credentials): a smaller
    // one passes every check and fails at each sign-in instead.
    bool LoginModulus(const char* name, const std::string& modulus) {
        const std::size_t bits = HexBits(modulus);
        if (modulus.empty() || bits >= MinLoginModulusBits) return true;
        return Fail(name, std::to_string(bits) +
                              " bits is too small for the login block's secret part (at least " +
                              std::to_string(MinLoginModulusBits) + " bits)");
    }

    // The master index is checked by opening its 65-byte signature block
    // with this key: a smaller modulus refuses every master index, and the
    // cache never loads.
    bool MasterModulus(const char* name, const std::string& modulus) {
        const std::size_t bits = HexBits(modulus);
        if (modulus.empty() || bits >= MinMasterModulusBits) return true;
        return Fail(name, std::to_string(bits) +
                              " bits is too small for the master index's 65-byte signature "
                              "block (at least " +
                              std::to_string(MinMasterModulusBits) + " bits)");
    }

private:
    const Json::Value* Find(const char* name) const {
        return m_object.find(name, name + std::strlen(name));
    }

    bool TakeText(const Json::Value& value, const std::string& name, TextCheck check,
                  std::string& out) {
        if (!value.isString()) return Fail(name, "must be a string");
        std::string text = value.asString();
        std::string fault = check(text);
        if (!fault.empty()) return Fail(name, std::move(fault));
        out = std::move(text);
        return true;
    }

    bool ReadWhole(const Json::Value& value, const std::string& name, std::int64_t low,
                   std::int64_t high, const char* what, std::int64_t& out) {
        if (PastSixtyFourBits(value)) {
            return Fail(name, std::string("is out of range: ") + std::to_string(low) + ".." +
                                  std::to_string(high));
        }
        // 1.0 and "1" are not whole numbers here: a typo should not pass.
        if (value.type() != Json::intValue && value.type() != Json::uintValue) {
            return Fail(name, "must be a whole number");
        }
        const bool tooLarge = value.type() == Json::uintValue &&
                              value.asLargestUInt() > static_cast<std::uint64_t>(high);
        const std::string shown = value.type() == Json::uintValue
                                      ? std::to_string(value.asLargestUInt())
                                      : std::to_string(value.asLargestInt());
        if (tooLarge || (value.type() == Json::intValue &&
                         (value.asLargestInt() < low || value.asLargestInt() > high))) {
            return Fail(name, what + shown + " is outside " + std::to_string(low) + ".." +
                                  std::to_string(high));
        }
        out = value.type() == Json::uintValue ? static_cast<std::int64_t>(value.asLargestUInt())
                                              : value.asLargestInt();
        return true;
    }

    // A whole number too large for 64 bits, which the reader holds as a
    // fraction: out of range, not "no whole number".
    static bool PastSixtyFourBits(const Json::Value& value) {
        if (value.type() != Json::realValue) return false;
        const double number = value.asDouble();
        constexpr double TwoToThe63 = 9223372036854775808.0;
        return std::isfinite(number) && std::floor(number) == number &&
               (number >= 2 * TwoToThe63 || number < -TwoToThe63);
    }

    static std::string Indexed(const char* name, Json::ArrayIndex index) {
        return std::string(name) + "[" + std::to_string(index) + "]";
    }

    bool Fail(const std::string& name, std::string what) {
        m_fault.key = m_section + "." + name;
        m_fault.what = std::move(what);
        return false;
    }

    const Json::Value& m_object;
    const std::string m_section;
    SettingsFault& m_fault;
};

bool ReadWebService(SectionReader& in, tarnwick::WebServiceSettings& out) {
    return in.OnlyMembers({"makerDomains", "websiteDomain", "gameWebHost", "defaultConfigUrl",
                           "reportRevision", "reportSubRevision", "liveGamePorts", "gamePortBases",
                           "configHttpsPortBase", "configHttpPortBase"}) &&
           in.TextPair("makerDomains", out.makerDomains, HostNameFault) &&
           in.Text("websiteDomain", out.websiteDomain, HostNameFault) &&
           in.Text("gameWebHost", out.gameWebHost, HostAndPortFault) &&
           in.Text("defaultConfigUrl", out.defaultConfigUrl, WebAddressFault) &&
           in.Whole("reportRevision", out.reportRevision) &&
           in.Whole("reportSubRevision", out.reportSubRevision) &&
           in.PortPair("liveGamePorts", out.liveGamePorts) &&
           in.PortPair("gamePortBases", out.gamePortBases) &&
           in.Port("configHttpsPortBase", out.configHttpsPortBase) &&
           in.Port("configHttpPortBase", out.configHttpPortBase);
}

bool ReadGameService(SectionReader& in, tarnwick::GameServiceSettings& out) {
    return in.OnlyMembers({"loginKeyExponent", "loginKeyModulus", "masterKeyExponent",
                           "masterKeyModulus", "cacheHosts", "clientRevision", "loginSeedOffset",
                           "loginTimeoutMilliseconds", "sessionSilenceMilliseconds",
                           "clientBuild", "voteAddress", "windowModeValue",
                           "titlePageAddresses"}) &&
           in.Text("loginKeyExponent", out.loginKeyExponent, HexKeyFault) &&
           in.Text("loginKeyModulus", out.loginKeyModulus, HexKeyFault) &&
           in.Text("masterKeyExponent", out.masterKeyExponent, HexKeyFault) &&
           in.Text("masterKeyModulus", out.masterKeyModulus, HexKeyFault) &&
           in.KeyPair("loginKeyExponent", out.loginKeyExponent, "loginKeyModulus",
                      out.loginKeyModulus) &&
           in.LoginModulus("loginKeyModulus", out.loginKeyModulus) &&
           in.ExponentBelowModulus("loginKeyExponent", out.loginKeyExponent, "loginKeyModulus",
                                   out.loginKeyModulus) &&
           in.KeyPair("masterKeyExponent", out.masterKeyExponent, "masterKeyModulus",
                      out.masterKeyModulus) &&
           in.MasterModulus("masterKeyModulus", out.masterKeyModulus) &&
           in.ExponentBelowModulus("masterKeyExponent", out.masterKeyExponent,
                                   "masterKeyModulus", out.masterKeyModulus) &&
           in.TextArray("cacheHosts", out.cacheHosts, HostAndPortFault, 0, MaxCacheHosts) &&
           in.Whole("clientRevision", out.clientRevision) &&
           in.Whole("loginSeedOffset", out.loginSeedOffset) &&
           in.Limit("loginTimeoutMilliseconds", out.loginTimeoutMilliseconds) &&
           in.Limit("sessionSilenceMilliseconds", out.sessionSilenceMilliseconds) &&
           in.Whole("clientBuild", out.clientBuild) &&
           in.Whole("windowModeValue", out.windowModeValue) &&
           in.Text("voteAddress", out.voteAddress, WebAddressFault) &&
           in.TextPair("titlePageAddresses", out.titlePageAddresses, WebAddressFault);
}

bool ReadSteam(SectionReader& in, os::SteamStandInSettings& out) {
    return in.OnlyMembers(
               {"present", "appId", "userId", "token", "twoFactorEnabled", "statsFilePath"}) &&
           in.Bool("present", out.present) && in.Whole("appId", out.appId) &&
           in.Unsigned64("userId", out.userId) && in.Text("token", out.token, TokenFault) &&
           in.Bool("twoFactorEnabled", out.twoFactorEnabled) &&
           in.Text("statsFilePath", out.statsFilePath, AbsolutePathFault);
}

bool ReadSignIn(SectionReader& in, tarnwick::SignInSettings& out) {
    return in.OnlyMembers({"socialProvider", "socialAuthPath", "languageCode",
                           "socialAuthTimeoutSeconds", "webServiceBase", "webClientId",
                           "webClientSecret", "webScope", "webRedirect", "webGameId",
                           "webTokenPath", "webPlayPath", "webTimeoutSeconds"}) &&
           in.Text("socialProvider", out.socialProvider, PlainTextFault) &&
           in.Text("socialAuthPath", out.socialAuthPath, PlainTextFault) &&
           in.Text("languageCode", out.languageCode, PlainTextFault) &&
           in.Limit("socialAuthTimeoutSeconds", out.socialAuthTimeoutSeconds) &&
           in.Text("webServiceBase", out.webServiceBase, WebAddressFault) &&
           in.Text("webClientId", out.webClientId, PlainTextFault) &&
           in.Text("webClientSecret", out.webClientSecret, PlainTextFault) &&
           in.Text("webScope", out.webScope, PlainTextFault) &&
           in.Text("webRedirect", out.webRedirect, PlainTextFault) &&
           in.Text("webGameId", out.webGameId, PlainTextFault) &&
           in.Text("webTokenPath", out.webTokenPath, PlainTextFault) &&
           in.Text("webPlayPath", out.webPlayPath, PlainTextFault) &&
           in.Limit("webTimeoutSeconds", out.webTimeoutSeconds);
}

bool Parse(std::string_view text, Json::Value& root, SettingsFault& fault) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["stackLimit"] = MaxJsonDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& error) {
        // The reader throws past its nesting limit.
        errors = error.what();
    }
    fault.key.clear();
    if (!parsed) {
        fault.what = "not valid JSON: " + CollapseWhitespace(errors);
        return false;
    }
    if (!root.isObject()) {
        fault.what = "must be one JSON object";
        return false;
    }
    return true;
}

}  // namespace

bool DecodeDeploymentSettings(std::string_view text, DeploymentSettings& settings,
                              SettingsFault& fault) {
    Json::Value root;
    if (!Parse(text, root, fault)) return false;
    DeploymentSettings decoded = settings;
    for (const std::string& member : root.getMemberNames()) {
        const Json::Value& section = root[member];
        const bool known = member == WebServiceSection || member == GameServiceSection ||
                           member == SteamSection || member == SignInSection;
        if (!known) {
            fault = {member, "unknown key"};
            return false;
        }
        if (!section.isObject()) {
            fault = {member, "must be an object"};
            return false;
        }
        SectionReader in(section, member, fault);
        const bool read = member == WebServiceSection    ? ReadWebService(in, decoded.webService)
                          : member == GameServiceSection ? ReadGameService(in, decoded.gameService)
                          : member == SteamSection       ? ReadSteam(in, decoded.steam)
                                                         : ReadSignIn(in, decoded.signIn);
        if (!read) return false;
    }
    settings = std::move(decoded);
    return true;
}

std::string SettingsFaultMessage(const std::string& path, const SettingsFault& fault) {
    std::string message = "deployment settings " + path + ": ";
    if (!fault.key.empty()) message += Printable(fault.key) + ": ";
    return message + Printable(fault.what);
}

bool ReadDeploymentSettingsFile(const std::string& path, DeploymentSettings& settings,
                                std::string& error) {
    const auto fail = [&](std::string what) {
        error = SettingsFaultMessage(path, {std::string(), std::move(what)});
        return false;
    };
    const auto systemText = [](int number) {
        std::string text;
        return os::ErrorNumberText(number, text) ? text : "error " + std::to_string(number);
    };
    int fd = -1;
    // Not blocking: a FIFO in its place must not hang the start. Checked on
    // what was opened, so a rename in between changes nothing.
    os::FileStatus status;
    if (const int failure = os::OpenRegularFile(path.c_str(), os::OpenRead, fd, status)) {
        if (failure == os::NotRegularFileError) return fail("is not a regular file");
        return fail("cannot be opened: " + systemText(failure));
    }
    const std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* open) { os::CloseFile(*open); });
    if (status.ownerId != os::CurrentUserId()) {
        return fail("is owned by another user (" + std::to_string(status.ownerId) +
                    "); only the user's own settings are trusted");
    }
    constexpr std::uint32_t OthersWriteBits = 0022;
    if ((status.mode & OthersWriteBits) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", status.mode & os::PermissionBits);
        return fail(std::string("can be changed by other users (mode ") + mode +
                    "); remove their write permission");
    }
    std::string text;
    const os::RegularFileResult read =
        os::ReadOpenRegularFile(fd, MaxDeploymentSettingsBytes, os::Oversize::Refuse, text);
    if (read.outcome == os::RegularFileRead::TooLarge) return fail("is larger than 1 MiB");
    if (read.outcome != os::RegularFileRead::Read) {
        return fail("cannot be read: " + systemText(read.error));
    }

    SettingsFault fault;
    if (!DecodeDeploymentSettings(text, settings, fault)) {
        error = SettingsFaultMessage(path, fault);
        return false;
    }
    return true;
}

}  // namespace mrth
