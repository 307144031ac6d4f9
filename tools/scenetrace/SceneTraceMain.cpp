// scenetrace FILE: writes the trace region's draw-order trace, the golden
// file of the scene draw test.
#include <cstdio>
#include <fstream>

#include "scenetrace/TraceRegion.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scenetrace FILE\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << mrth::test::traceRegion();
    if (!out) {
        std::fprintf(stderr, "scenetrace: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
