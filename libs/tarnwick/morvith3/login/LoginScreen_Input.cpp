// Typed characters, Backspace, the field focus and the date of birth.
#include <ctime>

#include "core/Cp1252.h"
#include "platform/TextInputRequest.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/LoginTexts.h"

namespace mrth::tarnwick {
namespace {

// Edits the login text fields and turns the typed date of birth into a day count. Characters and
// Backspace are routed by state and focusedField, and a character that its field does not accept,
// or has no room for, is dropped without a message. Fields hold one byte per character, so
// Backspace removes just one byte. validateBirthDate sets a message when the date is unusable and
// otherwise leaves its result in birthDays.
constexpr std::int32_t NameField = 0;
constexpr std::int32_t PasswordField = 1;
constexpr std::int32_t MinimumAgeYears = 13;
constexpr std::int64_t MsPerDay = 86400000;
constexpr std::int64_t BirthDaysOffset = 11745;

bool IsDigit(std::uint16_t character) {
    return character >= '0' && character <= '9';
}

// 12:00 local time of the date; false when the date does not exist there.
bool LocalNoon(std::int32_t day, std::int32_t month, std::int32_t year, std::time_t& out) {
    std::tm date{};
    date.tm_mday = day;
    date.tm_mon = month - 1;
    date.tm_year = year - 1900;
    date.tm_hour = 12;
    // Lets mktime work out whether daylight saving applies on that date.
    date.tm_isdst = -1;
    const std::time_t time = std::mktime(&date);
    if (time == static_cast<std::time_t>(-1)) return false;
    std::tm back{};
    if (localtime_r(&time, &back) == nullptr) return false;
    // mktime rolls impossible dates forward instead of refusing them: 31 February 2023 becomes 3
    // March. Comparing the converted date with the input catches this, and month 00 as well.
    if (back.tm_mday != day || back.tm_mon != month - 1 || back.tm_year != year - 1900) return false;
    out = time;
    return true;
}

}  // namespace

bool LoginScreen::isUserNameCharacter(std::uint16_t character) {
    if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
        IsDigit(character) || character == ' ') {
        return true;
    }
    // The range test has to come before the cast, which keeps only the low byte: 0x0140 would
    // otherwise be looked up as 0x40, the at sign.
    return character < 0x80 && logintext::UserNameMarks.find(static_cast<char>(character)) !=
                                    std::string_view::npos;
}

std::int32_t LoginScreen::passwordByte(std::uint16_t character) {
    if (character >= 32 && character <= 255 && character != 127 && character != 160) {
        return character;
    }
    // The units code page 1252 places at 128-159 (the euro sign and the rest).
    const std::uint8_t byte = UnicodeToCp1252(character);
    // The round trip accepts exact matches only, so a substitute for an unmapped character is
    // refused. U+20AC maps to byte 128 and back.
    if (byte >= 128 && byte <= 159 && Cp1252ToCodePoint(byte) == character) return byte;
    return -1;
}

void LoginScreen::onKeyTyped(std::uint16_t character) {
    // RecoveryState edits the same userName as the login form and ignores focusedField, so a name
    // typed in one appears in the other.
    if ((state == LoginFormState && focusedField == NameField) || state == RecoveryState) {
        if (isUserNameCharacter(character) && userName.size() < MaxUserNameBytes) {
            userName.push_back(static_cast<char>(character));
        }
        return;
    }
    if (state == LoginFormState && focusedField == PasswordField) {
        const std::int32_t byte = passwordByte(character);
        if (byte >= 0 && password.size() < MaxPasswordBytes) {
            password.push_back(static_cast<char>(static_cast<std::uint8_t>(byte)));
        }
        return;
    }
    if (state == AuthenticatorState) {
        if (IsDigit(character) && authenticatorCode.size() < AuthenticatorDigits) {
            authenticatorCode.push_back(static_cast<char>(character));
        }
    }
}

void LoginScreen::onBackspace() {
    // The date of birth steps once per key press, in update.
    std::string* field = nullptr;
    if (state == LoginFormState) {
        // Any focus other than NameField counts as the password here, whereas onKeyTyped tests for
        // PasswordField explicitly.
        field = focusedField == NameField ? &userName : &password;
    } else if (state == AuthenticatorState) {
        field = &authenticatorCode;
    } else if (state == RecoveryState) {
        field = &userName;
    }
    if (field != nullptr && !field->empty()) field->pop_back();
}

void LoginScreen::setFocus(std::int32_t field) {
    if (state == LoginFormState) focusedField = field;
}

void LoginScreen::focusField(std::int32_t field) {
    // Unlike setFocus, this applies in every state and also brings up text input. The host may
    // have no request object, hence the null test.
    focusedField = field;
    openLoginTextInput();
    if (TextInputRequest* request = m_host.textInput()) request->showTextInput(field);
}

bool LoginScreen::validateBirthDate() {
    // All boxes are checked before any is parsed, since the digit loop reads the first character
    // of each.
    for (const std::string& box : birthDigits) {
        if (box.empty()) {
            setMessage(logintext::DateIncomplete);
            return false;
        }
    }
    std::int32_t values[BirthBoxes] = {};
    for (std::size_t i = 0; i < BirthBoxes; ++i) {
        const char c = birthDigits[i][0];
        if (c < '0' || c > '9') {
            setMessage(logintext::DateInvalid);
            return false;
        }
        values[i] = c - '0';
    }
    // The boxes hold day, month and year in that order: 0 7 0 3 2 0 1 0 is 7 March 2010.
    const std::int32_t day = values[0] * 10 + values[1];
    const std::int32_t month = values[2] * 10 + values[3];
    const std::int32_t year = values[4] * 1000 + values[5] * 100 + values[6] * 10 + values[7];
    std::time_t birth = 0;
    if (year < 1900 || !LocalNoon(day, month, year, birth)) {
        setMessage(logintext::DateInvalid);
        return false;
    }

    // Old enough when born on or before the day after today, 13 years ago.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    (void)localtime_r(&now, &today);
    std::tm limit{};
    // The extra day may run past the end of the month; mktime carries it over.
    limit.tm_mday = today.tm_mday + 1;
    limit.tm_mon = today.tm_mon;
    limit.tm_year = today.tm_year - MinimumAgeYears;
    limit.tm_hour = 12;
    limit.tm_isdst = -1;
    const std::time_t oldest = std::mktime(&limit);
    // Despite its name, oldest is the latest birth time that still passes. On 10 March 2025 it is
    // noon on 11 March 2012, so a birth on the 12th is too late.
    if (birth <= oldest) {
        // Widened to 64 bits before the multiplication by 1000. Noon UTC on 1 January 2000 is day
        // 10957, which gives -788.
        birthDays = static_cast<std::int32_t>(static_cast<std::int64_t>(birth) * 1000 / MsPerDay -
                                              BirthDaysOffset);
    } else {
        // Being too young is not a failure: the method still returns true, and the caller has to
        // recognise this value in birthDays.
        birthDays = UnderAgeBirthDays;
    }
    return true;
}

}  // namespace mrth::tarnwick
