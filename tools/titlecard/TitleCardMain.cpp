// Writes the title's loading screen as PNG files:
//   titlecard loading FILE   at 37 % with its message, 1,000 ms in
//   titlecard error FILE     the "Error" form, 1,000 ms in
//   titlecard frames DIR     every fourth frame of 3 s, the percent rising
// The golden images of the title-screen tests are the first two.
#include <cstdio>
#include <string>

#include "pixtestcard/TestCard.h"
#include "titlecard/TitleCard.h"

namespace {

struct FrameFolder {
    std::string folder;
    int failures = 0;
};

int WritePixels(const std::string& path, const std::vector<std::uint32_t>& pixels) {
    return mrth::test::WriteCardFile(
        path.c_str(),
        mrth::test::ArgbPng(mrth::test::TitleCardWidth, mrth::test::TitleCardHeight, pixels),
        "titlecard");
}

}  // namespace

int main(int argc, char** argv) {
    using mrth::test::TitleCardRun;
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "loading" || mode == "error") {
        TitleCardRun run;
        if (mode == "error") {
            run.error = true;
            run.message = "Unable to connect to the content server";
        }
        return WritePixels(argv[2], mrth::test::TitleCardPixels(run, 1000));
    }
    if (mode == "frames") {
        FrameFolder out{argv[2]};
        TitleCardRun run;
        run.rising = true;
        mrth::test::RunTitleCard(
            run, 3008,
            [](std::uint64_t ms, const std::vector<std::uint32_t>& pixels, void* context) {
                auto& folder = *static_cast<FrameFolder*>(context);
                if (ms % 64 != 0) return;
                char name[64];
                std::snprintf(name, sizeof name, "/frame-%04llu.png",
                              static_cast<unsigned long long>(ms));
                folder.failures += WritePixels(folder.folder + name, pixels);
            },
            &out);
        return out.failures == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: titlecard loading|error FILE | titlecard frames DIR\n");
    return 2;
}
