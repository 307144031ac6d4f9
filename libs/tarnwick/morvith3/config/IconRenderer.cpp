#include "tarnwick/morvith3/config/IconRenderer.h"

namespace mrth::tarnwick {
namespace {

IconRenderer* s_installed = nullptr;

}  // namespace

IconRenderer* iconRenderer() {
    return s_installed;
}

void installIconRenderer(IconRenderer* renderer) {
    s_installed = renderer;
}

}  // namespace mrth::tarnwick
