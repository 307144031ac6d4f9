#pragma once
// The deployment settings file: one JSON object of up to three sections,
// each member named as its record's field (DeploymentSettings.h):
//   { "webService": { "makerDomains": ["a.example", "b.example"], ... },
//     "gameService": { "masterKeyModulus": "c0ffee...", "cacheHosts": [...], ... },
//     "steam": { "present": true, ... } }
// Members left out keep their defaults. Keys are hexadecimal text. Anything
// else is refused whole: an unknown member, a wrong type, a port outside
// 1..65535, a time limit of 0 (which would switch it off), a key that is
// not hexadecimal, half a key, malformed JSON.
//
// The file decides whom the client trusts, so it is read only when it is a
// regular file of at most 1 MiB owned by the user and not writable by
// anyone else.

#include <cstddef>
#include <string>
#include <string_view>

#include "vethraclient/deployment/DeploymentSettings.h"

namespace mrth {

inline constexpr std::size_t MaxDeploymentSettingsBytes = 1024 * 1024;
// Looked for in the maker's folder of the user's configuration folder.
inline constexpr const char* DeploymentSettingsFileName = "deployment.json";

struct SettingsFault {
    std::string key;   // "section.member[index]"; empty: the document as a whole
    std::string what;  // what is wrong with it
};

// Decodes a settings document over settings (its defaults). False with the
// fault; settings are then unchanged.
[[nodiscard]] bool DecodeDeploymentSettings(std::string_view text, DeploymentSettings& settings,
                                            SettingsFault& fault);

// Reads and decodes a settings file over settings. False with one message
// naming the file, the key and what is wrong; settings are then unchanged.
[[nodiscard]] bool ReadDeploymentSettingsFile(const std::string& path, DeploymentSettings& settings,
                                              std::string& error);

// "deployment settings <path>: <key>: <what>" (no key part for the whole).
[[nodiscard]] std::string SettingsFaultMessage(const std::string& path, const SettingsFault& fault);

}  // namespace mrth
