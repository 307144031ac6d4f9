#pragma once
// The Steam bridge's table of Steam language names and the game's language
// codes, with the product's app id. Built at start; read by whoever needs
// the game's code for the user's Steam language.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

class SteamLanguageTable {
public:
    static constexpr std::size_t SteamLanguageReserveBytes = 256;
    static constexpr std::size_t GameLanguageReserveBytes = 512;

    explicit SteamLanguageTable(std::uint32_t appId);
    SteamLanguageTable(const SteamLanguageTable&) = delete;
    SteamLanguageTable& operator=(const SteamLanguageTable&) = delete;

    // The game's code ("en", ...) for a Steam language name ("english", ...);
    // null for a name not in the table.
    static const char* GameLanguageCode(std::string_view steamLanguage);

    std::uint32_t AppId() const { return m_appId; }
    // The user's Steam language and the game language chosen for it; empty
    // until a reader of the table fills them.
    std::string& SteamLanguage() { return m_steamLanguage; }
    std::string& GameLanguage() { return m_gameLanguage; }

private:
    std::string m_steamLanguage;
    std::string m_gameLanguage;
    const std::uint32_t m_appId;
};

}  // namespace mrth
