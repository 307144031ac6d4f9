#include <gtest/gtest.h>

#include <string>

#include "core/Cp1252.h"
#include "tarnwick/morvith3/net/SentenceCase.h"

namespace mrth::tarnwick {
namespace {

// UTF-8 of CP1252 bytes.
std::string Text(std::string_view cp1252) {
    std::string text;
    Cp1252ToUtf8(cp1252, text);
    return text;
}

TEST(SentenceCase, Table) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"HELLO THERE. how ARE you", "Hello There. How Are you"},
        {"wHAT?  yes", "What?  Yes"},
        {"ok! \tNEXT\nline", "Ok! \tNext\nline"},  // tab and line feed keep the start
        {"!\n\tyes", "!\n\tYes"},
        {"a-B c1D", "A-B c1D"},                                    // after other bytes letters stay
        {Text("\x9a\x8a. \x8a\x9a"), Text("\x8a\x9a. \x8a\x9a")},  // S and s with caron
        {Text("\xff\x9f. \xff"), Text("\x9f\xff. \x9f")},          // Y with diaeresis
        {Text("\xd7x. \xf7y"), Text("\xd7x. \xf7y")},  // multiplication and division signs
        {Text("\xdf"
              "AB. \xe9T\xc9"),
         Text("\xdf"
              "ab. \xc9t\xe9")},  // sharp s has no case
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        toSentenceCase(text);
        EXPECT_EQ(text, c.out);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
