// Seeds of fuzz_startup_text (selectors in StartupTextFuzzer.cpp).
#include <string>

#include "core/Base64Codec.h"
#include "fuzzseeds/SeedSet.h"
#include "testsupport/TestRsaKey.h"

namespace mrth::test {
namespace {

using namespace std::string_literals;

}  // namespace

SeedSet StartupTextSeeds() {
    SeedSet seeds;
    // 0: argument lists, split at 0 bytes.
    for (
        const std::string& arguments : {
            "5\0live\0live\0lowmem\0free\0english\0tarnwick"s,
            "1\0wtrc\0live\0highmem\0members\0english\0tarnwick\0--frame\0000,0,900,600"s,
            "1\0live\0live\0highmem\0members\0english\0tarnwick\0--gameaddress\0host.test\0--configURI\0http://c/x.ws"s,
            "morvith-jav://host.test/path"s,
            "android\0002"s,
            "-NSDocumentRevisionsDebugMode\0001"s,
        }) {
        seeds.Add(0, arguments);
    }
    // 1: host entries and addresses.
    seeds.Add(1, "127.0.0.1:40001\0tarnwick://host.test:50000\0http://x/\0host.test"s);
    seeds.Add(1, "https://user@config.maker.test:8080/a?b=c\0192.168.1.7\0[::1]:80"s);
    // 2: the test key's exponent and modulus.
    seeds.Add(2, std::string(TestRsaExponent) + '\0' + TestRsaModulus);
    seeds.Add(2, "3\00033"s);
    // 3: challenges: A, D, then the text and its 0 byte.
    seeds.Add(3, "\x01\x04seed text\0"s);
    seeds.Add(3, "\x7f\x02\xe9t\xe9\0"s);
    // 4: Base64 in both alphabets, padded and not.
    {
        const Base64Codec& codec = Base64Codec::Instance();
        std::string text;
        const std::string bytes = "\x00\x01\xfe\xff preferences"s;
        codec.Encode(text, bytes.data(), bytes.size(), codec.StandardAlphabet());
        seeds.Add(4, text);
        std::string second;
        codec.Encode(second, bytes.data(), 5, codec.SecondAlphabet());
        seeds.Add(4, second);
        seeds.Add(4, "QQ");
    }
    // 5: UTF-8 of one to four bytes, and a cut sequence.
    seeds.Add(5, "na\xc3\xafve \xe2\x82\xac \xf0\x9f\x98\x80 \xe2\x82"s);
    // 6: markup.
    seeds.Add(6, "<col=ff0000>red</col> <br><img=3> &lt;b&gt; <shad>x</shad><u=123456>"s);
    // 7: a configuration text with sections, comments and entries.
    seeds.Add(
        7,
        "# comment\r\nparam=1=value\r\nmsg=1=text\\nline\r\n[other]\r\nkey = value\r\nlone\r\n[]\r\n"s);
    return seeds;
}

}  // namespace mrth::test
