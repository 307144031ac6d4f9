// cameratrace FILE: writes the camera's per-cycle trace, the golden file of
// the camera test.
#include <cstdio>
#include <fstream>

#include "cameratrace/CameraTrace.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cameratrace FILE\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << mrth::test::cameraTrace();
    if (!out) {
        std::fprintf(stderr, "cameratrace: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
