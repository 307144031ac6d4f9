// viewcard FILE: draws the game-view card in a window of its own (run under
// xvfb-run) and writes the drawn frame as FILE.
#include <cstdio>
#include <string>

#include "hal/render/RenderDevice.h"
#include "rendertest/BenchMainContext.h"
#include "viewcard/GameViewCard.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewcard FILE\n");
        return 2;
    }
    auto window = mrth::test::CreateBenchMainContext(mrth::test::GameViewCardSide, false);
    mrth::test::RgbaImage shown;
    std::string error;
    bool written =
        mrth::test::DrawGameViewCard(*mrth::render::GetRenderDevice()->MainContext(), shown, error);
    if (written) written = mrth::test::WritePng(argv[1], shown, error);
    mrth::render::RenderDevice::Destroy();
    if (!written) {
        std::fprintf(stderr, "viewcard: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
