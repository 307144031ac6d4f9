/*
 * Manages the three parts of a draw over per-thread pools. The public methods pass a slot and its
 * matching pool to shared templates that release, copy or lazily create a part. Pool membership,
 * tested by address, decides who owns a part; no flag is stored. A null slot means no part yet,
 * and a release resets the slot to null, so a second release does nothing.
 */
#include "hal/render/DrawCall.h"

namespace mrth::render {
namespace {

template <typename T>
void ReleasePart(T*& part, DrawPartPool<T>& pool) {
    if (part != nullptr) pool.Release(part);  // a borrowed part is not found there
    part = nullptr;
}

// Fills an empty source slot first, so the source itself changes and two records are taken: one
// for it, one for the copy. The source reference stays valid if AcquireCopy adds a block, because
// records never move.
template <typename T>
T* CopyPart(T*& source, DrawPartPool<T>& pool) {
    if (source == nullptr) source = pool.Acquire();
    return pool.Contains(source) ? pool.AcquireCopy(*source) : source;
}

template <typename T>
T& PartOf(T*& part, DrawPartPool<T>& pool) {
    if (part == nullptr) part = pool.Acquire();
    return *part;
}

}  // namespace

DrawPartPool<VertexInputBinding>& GetVertexInputBindingPool() {
    thread_local DrawPartPool<VertexInputBinding> pool;
    return pool;
}

DrawPartPool<PipelineBinding>& GetPipelineBindingPool() {
    thread_local DrawPartPool<PipelineBinding> pool;
    return pool;
}

DrawPartPool<RenderPassState>& GetRenderPassStatePool() {
    thread_local DrawPartPool<RenderPassState> pool;
    return pool;
}

void DrawCall::CopyFrom(DrawCall& source) {
    // Without this, ReleaseParts would destroy the very records about to be copied.
    if (&source == this) return;
    ReleaseParts();
    m_vertexInput = CopyPart(source.m_vertexInput, GetVertexInputBindingPool());
    m_pipeline = CopyPart(source.m_pipeline, GetPipelineBindingPool());
    m_pass = CopyPart(source.m_pass, GetRenderPassStatePool());
}

void DrawCall::ReleaseParts() {
    ReleasePart(m_vertexInput, GetVertexInputBindingPool());
    ReleasePart(m_pipeline, GetPipelineBindingPool());
    ReleasePart(m_pass, GetRenderPassStatePool());
}

VertexInputBinding& DrawCall::VertexInput() {
    return PartOf(m_vertexInput, GetVertexInputBindingPool());
}

PipelineBinding& DrawCall::Pipeline() {
    return PartOf(m_pipeline, GetPipelineBindingPool());
}

RenderPassState& DrawCall::Pass() {
    return PartOf(m_pass, GetRenderPassStatePool());
}

bool DrawCall::IsPooled(const VertexInputBinding* part) {
    return GetVertexInputBindingPool().Contains(part);
}

bool DrawCall::IsPooled(const PipelineBinding* part) {
    return GetPipelineBindingPool().Contains(part);
}

bool DrawCall::IsPooled(const RenderPassState* part) {
    return GetRenderPassStatePool().Contains(part);
}

// Overwriting the slot alone would keep the old pooled record in use with nothing pointing to it.
void DrawCall::Replace(VertexInputBinding*& slot, VertexInputBinding* part) {
    ReleasePart(slot, GetVertexInputBindingPool());
    slot = part;
}

void DrawCall::Replace(PipelineBinding*& slot, PipelineBinding* part) {
    ReleasePart(slot, GetPipelineBindingPool());
    slot = part;
}

void DrawCall::Replace(RenderPassState*& slot, RenderPassState* part) {
    ReleasePart(slot, GetRenderPassStatePool());
    slot = part;
}

}  // namespace mrth::render
