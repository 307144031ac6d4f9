/*
 * Keeps the installed icon renderer as a plain pointer, null at start and not deleted here.
 */
#include "tarnwick/morvith3/config/IconRenderer.h"

namespace mrth::tarnwick {
namespace {

IconRenderer* s_installedRenderer = nullptr;

}  // namespace

IconRenderer* iconRenderer() {
    return s_installedRenderer;
}

void installIconRenderer(IconRenderer* renderer) {
    s_installedRenderer = renderer;
}

}  // namespace mrth::tarnwick
