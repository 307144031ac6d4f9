/*
 * Checks the wording for system codes, which carry a numbered prefix, and for library error
 * numbers, which give the bare text or just the number.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/ErrorText.h"

namespace mrth {
namespace {

TEST(ErrorText, SystemCodes) {
    struct Case {
        std::uint32_t code;
        std::string text;
    };
    // Comparing with strerror keeps the cases independent of the library's wording; 300 yields
    // nothing, not even the prefix.
    const Case cases[] = {
        {5, std::string("Error (5) ") + std::strerror(5)},
        {0, std::string("Error (0) ") + std::strerror(0)},
        {255, "Error (255)"},  // no text: the prefix alone
        {300, ""},
        {0xC0000135u, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FormatWindowsError(c.code), c.text);
    }
}

TEST(ErrorText, LibraryErrorNumbers) {
    EXPECT_EQ(FormatCrtError(ENOENT), "No such file or directory");
    EXPECT_EQ(FormatCrtError(9999), "Error (9999)");
    EXPECT_EQ(FormatCrtError(-1), "Error (-1)");
}

}  // namespace
}  // namespace mrth
