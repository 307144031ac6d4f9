#pragma once
// Writes deployment settings files, the client's own format
// (vethraclient/deployment/DeploymentSettingsFile.h): every field of every
// section, keys as lower-case hexadecimal. The local world hands its file
// to the client; tests and the fuzzer's seeds are made with it.

#include <string>
#include <utility>
#include <vector>

#include "vethraclient/deployment/DeploymentSettings.h"

namespace mrth::test {

[[nodiscard]] std::string EncodeDeploymentSettings(const DeploymentSettings& settings);

// Settings with every field away from its default, all valid.
[[nodiscard]] DeploymentSettings FullDeploymentSettings();

// Writes text as a file only its owner may read or write (0600), replacing
// one that exists. False with the reason in error.
[[nodiscard]] bool WritePrivateFile(const std::string& path, const std::string& text,
                                    std::string& error);

// Named settings documents for the decoder's fuzzer: whole, partial and
// refused ones.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> DeploymentSettingsSeeds();

}  // namespace mrth::test
