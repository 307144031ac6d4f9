#pragma once
// A draw assembled from three parts: where its vertices come from, how it
// is shaded and where it goes. A part either lives in one of the calling
// thread's draw-part pools (pooled) or anywhere else (borrowed); only
// pooled parts are copied by CopyFrom and returned by ReleaseParts.
//
// Each thread has its own pools and no lock is taken: a pooled part goes
// back on the thread that took it. On any other thread it counts as
// borrowed and is left alone.

#include "hal/render/DrawPartPool.h"
#include "hal/render/PipelineBinding.h"
#include "hal/render/RenderPassState.h"
#include "hal/render/VertexInputBinding.h"

namespace mrth::render {

// The calling thread's pools, made on first use with one block of 512
// records, freed when the thread ends.
DrawPartPool<VertexInputBinding>& GetVertexInputBindingPool();
DrawPartPool<PipelineBinding>& GetPipelineBindingPool();
DrawPartPool<RenderPassState>& GetRenderPassStatePool();

class DrawCall {
public:
    DrawCall() = default;
    // Returns the pooled parts.
    ~DrawCall() { ReleaseParts(); }
    DrawCall(const DrawCall&) = delete;
    DrawCall& operator=(const DrawCall&) = delete;

    // Starts empty (after returning its own pooled parts), then takes a
    // pooled copy of each pooled part of the source and shares its borrowed
    // ones. A source without a part first gets a pooled one.
    void CopyFrom(DrawCall& source);
    // Returns each pooled part to its pool and forgets it; borrowed parts
    // are only forgotten.
    void ReleaseParts();

    // Each part is taken from the pool on first access.
    VertexInputBinding& VertexInput();
    PipelineBinding& Pipeline();
    RenderPassState& Pass();

    // Parts the caller keeps alive.
    void BorrowVertexInput(VertexInputBinding* part) { Replace(m_vertexInput, part); }
    void BorrowPipeline(PipelineBinding* part) { Replace(m_pipeline, part); }
    void BorrowPass(RenderPassState* part) { Replace(m_pass, part); }

    VertexInputBinding* VertexInputPart() const { return m_vertexInput; }
    PipelineBinding* PipelinePart() const { return m_pipeline; }
    RenderPassState* PassPart() const { return m_pass; }

    static bool IsPooled(const VertexInputBinding* part);
    static bool IsPooled(const PipelineBinding* part);
    static bool IsPooled(const RenderPassState* part);

private:
    void Replace(VertexInputBinding*& slot, VertexInputBinding* part);
    void Replace(PipelineBinding*& slot, PipelineBinding* part);
    void Replace(RenderPassState*& slot, RenderPassState* part);

    VertexInputBinding* m_vertexInput = nullptr;
    PipelineBinding* m_pipeline = nullptr;
    RenderPassState* m_pass = nullptr;
};

}  // namespace mrth::render
