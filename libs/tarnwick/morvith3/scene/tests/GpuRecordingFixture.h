/*
 * Gives the recorder tests a full chain from application to scene renderer whose output is a
 * command list in memory. Tests draw through raster or scene, which write to the renderer's
 * recording record, then read the result back with commands(), count() and triangles(). Picking
 * state is static, so the fixture resets it on the way in and out.
 */
#pragma once
// A recording rasteriser over a real GPU renderer's recording side, with a
// fixed 640 x 480 target of its own, for the recorders' tests.

#include <gtest/gtest.h>

#include <vector>

#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/pix/RenderTargetSource.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"

namespace mrth::test {

class RecordingIdleApplication final : public Application {
public:
    void OnFrame() override {}
};

// Hands out the same frame at each call, so tests can read what the rasteriser wrote to it.
class FixedRenderTargets final : public tarnwick::RenderTargetSource {
public:
    tarnwick::SoftwareFrame& CurrentFrame() override { return frame; }
    std::int32_t DisplayWidth() const override { return 640; }
    std::int32_t DisplayHeight() const override { return 480; }
    tarnwick::SoftwareFrame frame;
};

class GpuRecordingFixture : public testing::Test {
protected:
    GpuRecordingFixture() {
        tarnwick::Rasteriser3D::initTables();
        raster.setViewport(0, 0, 640, 480);
        raster.setDrawDistance(50);
        tarnwick::PickedTags::begin(-1000, -1000, false);
        // These two come last because the setup above may leave a pending viewport change, which
        // would put a Viewport command ahead of a test's first triangle.
        renderer.RecordingRecord().commands.clear();
        renderer.RecordingViewport().changed = false;
    }
    ~GpuRecordingFixture() override { tarnwick::PickedTags::begin(0, 0, false); }

    std::vector<tarnwick::DrawCommand>& commands() { return renderer.RecordingRecord().commands; }
    std::size_t count(tarnwick::DrawCommandKind kind) {
        std::size_t n = 0;
        for (const auto& command : commands()) n += command.kind == kind ? 1 : 0;
        return n;
    }
    std::vector<tarnwick::TrianglePayload> triangles() {
        std::vector<tarnwick::TrianglePayload> found;
        for (const auto& command : commands()) {
            if (command.kind == tarnwick::DrawCommandKind::Triangle)
                found.push_back(command.triangle);
        }
        return found;
    }

    // Declaration order matters: each object takes references to ones above it, and destruction
    // runs in reverse.
    RecordingIdleApplication application;
    tarnwick::GpuRenderer renderer{application};
    tarnwick::FramePresenter presenter;
    FixedRenderTargets targets;
    tarnwick::GpuRasteriser3D raster{renderer, targets, presenter};
    tarnwick::GpuSceneRenderer scene{raster};
};

}  // namespace mrth::test
