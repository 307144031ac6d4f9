/*
 * Serves language records from a constant table, so the spans and references handed out stay valid
 * for the whole run.
 */
#include "tarnwick/morvith3/world/ClientLanguage.h"

#include <array>

namespace mrth::tarnwick {
namespace {

// Keep each index equal to its row's position, because languageRecord looks up by position: 5
// gives "es", while -1 and 7 give "en".
constexpr std::array<LanguageRecord, 7> Languages{{
    {0, "en", EnvironmentLive, "GB"},
    {1, "de", EnvironmentLive, "DE"},
    {2, "fr", EnvironmentLive, "FR"},
    {3, "pt", EnvironmentLive, "BR"},
    {4, "nl", EnvironmentWtwip, "NL"},
    {5, "es", EnvironmentWtwip, "ES"},
    {6, "es-mx", EnvironmentWtwip, "MX"},
}};

}  // namespace

std::span<const LanguageRecord> languageTable() { return Languages; }

const LanguageRecord& languageRecord(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(Languages.size())) return Languages[0];
    return Languages[static_cast<std::size_t>(index)];
}

}  // namespace mrth::tarnwick
