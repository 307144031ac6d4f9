// Typed input of the login screen, Backspace per state, and the date of
// birth with the time zone pinned.
#include "LoginScreenTestSupport.h"

#include <cstdlib>
#include <ctime>

#include "tarnwick/morvith3/login/TitleScreenInput.h"

namespace mrth::tarnwick::logintest {
namespace {

class LoginScreenTyping : public LoginScreenFixture {};

// Characters reach the fields inside keyTyped itself, so the test reads them without a tick. The
// loops overshoot on purpose: 330 characters against a limit of 320, 25 against 20.
TEST_F(LoginScreenTyping, FieldLimits) {
    screen.showLoginForm(true);
    for (int i = 0; i < 330; ++i) (void)screen.input().keyTyped('a', 0);
    EXPECT_EQ(screen.userName.size(), 320u);
    screen.focusField(1);
    for (int i = 0; i < 25; ++i) (void)screen.input().keyTyped('p', 0);
    EXPECT_EQ(screen.password.size(), 20u);

    screen.state = LoginScreen::AuthenticatorState;
    Type("1234567");
    EXPECT_EQ(screen.authenticatorCode, "123456");
    screen.authenticatorCode.clear();
    // The letter and the space are dropped without ending the entry, so the digits on either side
    // join up as 123.
    Type("12a b3");
    EXPECT_EQ(screen.authenticatorCode, "123");
}

TEST_F(LoginScreenTyping, UserNameCharacterSet) {
    std::int32_t accepted = 0;
    // The counter is wider than the 16-bit argument, because a 16-bit one would wrap to 0 and
    // never reach 0x10000.
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
        if (LoginScreen::isUserNameCharacter(static_cast<std::uint16_t>(c))) ++accepted;
    }
    // The 62 ASCII letters and digits, 31 punctuation marks and the space make 94. The backquote
    // is the one printable ASCII character left out.
    EXPECT_EQ(accepted, 94);
    for (const char c : std::string("!\"$%^&*()-_=+[{]};:'@#~,<.>/?\\| aZ09")) {
        EXPECT_TRUE(LoginScreen::isUserNameCharacter(static_cast<std::uint8_t>(c))) << c;
    }
    for (const std::uint16_t c : {u'`', u'\t', u'\u00a3', u'\u20ac'}) {
        EXPECT_FALSE(LoginScreen::isUserNameCharacter(c)) << c;
    }
}

TEST_F(LoginScreenTyping, PasswordBytes) {
    struct Case {
        std::uint16_t unit;
        std::int32_t byte;
    };
    // The results follow Windows-1252: the euro sign is one byte, 0x80, while 0x81 has no
    // character there and passes through as itself. A result of -1 means the character is refused,
    // as with control codes, 160 and anything above 255 that has no byte in that set.
    const Case cases[] = {
        {u'a', 'a'},    {u' ', ' '},   {31, -1},      {127, -1},   {160, -1},
        {255, 255},     {256, -1},     {u'\u20ac', 0x80}, {u'\u2122', 0x99}, {u'\u0152', 0x8C},
        {0x81, 0x81},   {u'\u4e00', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(LoginScreen::passwordByte(c.unit), c.byte);
    }
    screen.showLoginForm(true);
    screen.focusField(1);
    (void)screen.input().keyTyped(u'\u20ac', 0);
    EXPECT_EQ(screen.password, "\x80");
}

TEST_F(LoginScreenTyping, BackspaceByState) {
    screen.showLoginForm(true);
    Type("ab");
    screen.focusField(1);
    Type("cd");
    Key(TitleScreenInput::KeyBackspace);
    EXPECT_EQ(screen.password, "c");
    EXPECT_EQ(screen.userName, "ab");
    screen.state = LoginScreen::AuthenticatorState;
    Type("12");
    Key(TitleScreenInput::KeyBackspace);
    EXPECT_EQ(screen.authenticatorCode, "1");
    // The password field was the last one focused, yet Backspace here shortens the user name,
    // since the recovery form edits only that.
    screen.state = LoginScreen::RecoveryState;
    Key(TitleScreenInput::KeyBackspace);
    EXPECT_EQ(screen.userName, "a");
    screen.state = LoginScreen::StartState;
    Key(TitleScreenInput::KeyBackspace);
    EXPECT_EQ(screen.userName, "a");
}

// The expected day counts are worked out in UTC, so the zone of the machine must not shift them.
// TZ belongs to the whole process, hence the restore after each test.
class BirthDate : public LoginScreenFixture {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // The value is copied because the pointer from getenv may not outlive the setenv below. An
        // empty optional records that TZ was not set at all.
        m_savedZone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        screen.state = LoginScreen::DateOfBirthState;
    }
    void TearDown() override {
        if (m_savedZone) {
            setenv("TZ", m_savedZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Types the digits through the listener, one tick each.
    void TypeDate(std::string_view digits) {
        for (const char c : digits) {
            (void)screen.input().keyTyped(static_cast<std::uint8_t>(c), 0);
            Tick();
        }
    }
    // Gives 1 January of the UTC year that lies the given number of years back, as DDMMYYYY: in
    // 2024, 5 gives 01012019.
    static std::string YearsAgo(std::int32_t years) {
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        (void)gmtime_r(&now, &today);
        char text[16];
        std::snprintf(text, sizeof text, "0101%04d", today.tm_year + 1900 - years);
        return text;
    }

private:
    std::optional<std::string> m_savedZone;
};

TEST_F(BirthDate, Validation) {
    struct Case {
        std::string digits;
        bool valid;
        std::string second;
        std::int32_t days;
    };
    // Seven digits leave the last box empty, which has its own message. 2001 has no 29 February
    // and April no 31st, while 2000 is a leap year, giving 11016 - 11745 = -729. The birth date
    // five years back must yield the under-age constant in place of a day count.
    const Case cases[] = {
        {"0101199", false, "Please ensure all characters are populated.", 0},
        {"29022001", false, "Please ensure date follows the format", 0},
        {"31041990", false, "Please ensure date follows the format", 0},
        {"01011899", false, "Please ensure date follows the format", 0},
        // 1990-01-01 12:00 UTC is 631195200 s: day 7305, less 11745.
        {"01011990", true, "", 7305 - 11745},
        {"29022000", true, "", 11016 - 11745},
        {YearsAgo(5), true, "", LoginScreen::UnderAgeBirthDays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        screen.birthDigits.fill({});
        screen.birthCursor = 0;
        screen.setMessage("", "", "");
        // A valid case leaves the game logging in, so the title state is put back before the next
        // one.
        host.currentGameState = LoginScreen::GameStateTitle;
        TypeDate(c.digits);
        Click(X0 + 25, Y0 + 130);  // Submit
        if (c.valid) {
            EXPECT_EQ(host.birthDays, c.days);
            EXPECT_TRUE(screen.birthSubmitted);
            EXPECT_EQ(host.currentGameState, LoginScreen::GameStateLoggingIn);
        } else {
            EXPECT_EQ(Line(0), "Date not valid.");
            EXPECT_EQ(Line(1), c.second);
            EXPECT_EQ(host.currentGameState, LoginScreen::GameStateTitle);
        }
    }
}

TEST_F(BirthDate, BackspaceOnAnEmptyBoxEmptiesTheOneBefore) {
    // The digits fill boxes 0 to 3 and leave the cursor on the empty box 4, so Backspace has to
    // step back to find something to erase.
    TypeDate("0101");
    ASSERT_EQ(screen.birthCursor, 4);
    Key(TitleScreenInput::KeyBackspace);
    EXPECT_EQ(screen.birthCursor, 3);
    EXPECT_TRUE(screen.birthDigits[3].empty());
    EXPECT_EQ(screen.birthDigits[2], "0");
    // The cursor stops at the last box.
    TypeDate("123456789");
    // Typing resumed at box 3, so 1 to 5 filled boxes 3 to 7 and 6 to 9 each overwrote the last
    // box.
    EXPECT_EQ(screen.birthCursor, 7);
    EXPECT_EQ(screen.birthDigits[7], "9");
}

TEST_F(BirthDate, ClickPicksTheBoxUnderThePointer) {
    struct Case {
        std::int32_t offset;
        std::int32_t box;
    };
    // Boxes 30 wide, gaps 5, 20 after the second and the fourth.
    const Case cases[] = {{0, 0}, {34, 0}, {35, 1}, {84, 1}, {85, 2}, {169, 3}, {170, 4}, {305, 7}};
    // The boxes start at offsets 0, 35, 85, 120, 170, 205, 240 and 275. A gap counts as part of
    // the box to its left, so 84 still picks box 1, and 305, just past the last box, picks box 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Click(CX - 150 + c.offset, Y0 + 80);
        EXPECT_EQ(screen.birthCursor, c.box);
    }
    EXPECT_EQ(host.textInputs.back(), LoginScreen::BirthTextInput);
}

}  // namespace
}  // namespace mrth::tarnwick::logintest
