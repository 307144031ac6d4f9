// Writes the login screen in one of its drawn states as a PNG file:
//   logincard 0|2|12 FILE
// The golden images of the login-screen tests are this program's output.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logincard/LoginCard.h"
#include "pixtestcard/TestCard.h"

int main(int argc, char** argv) {
    const std::vector<std::uint32_t> pixels =
        argc == 3 ? mrth::test::LoginCardPixels(std::atoi(argv[1])) : std::vector<std::uint32_t>{};
    if (pixels.empty() || std::to_string(std::atoi(argv[1])) != argv[1]) {
        std::fprintf(stderr, "usage: logincard 0|2|12 FILE\n");
        return 2;
    }
    return mrth::test::WriteCardFile(
        argv[2],
        mrth::test::ArgbPng(mrth::test::LoginCardWidth, mrth::test::LoginCardHeight, pixels),
        "logincard");
}
