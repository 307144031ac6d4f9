#pragma once
// Small models for the model renderer's tests: triangles placed by hand,
// bounds set directly where the depth buckets must be exact.
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/model/Model.h"

namespace mrth::test {

class ModelMaker {
public:
    ModelMaker() : m_model(tarnwick::Model::create()) {}

    std::int32_t vertex(std::int32_t x, std::int32_t y, std::int32_t z) {
        m_model->m_vertexX.push_back(x);
        m_model->m_vertexY.push_back(y);
        m_model->m_vertexZ.push_back(z);
        return m_model->m_vertexCount++;
    }
    std::int32_t face(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t colourA,
                      std::int32_t colourB, std::int32_t colourC) {
        m_model->m_faceA.push_back(a);
        m_model->m_faceB.push_back(b);
        m_model->m_faceC.push_back(c);
        m_model->m_faceColourA.push_back(colourA);
        m_model->m_faceColourB.push_back(colourB);
        m_model->m_faceColourC.push_back(colourC);
        return m_model->m_faceCount++;
    }
    // A triangle facing the camera with its right angle at (x, y, z):
    // gouraud colours (colour, 1, 2).
    std::int32_t facing(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t colour,
                        std::int32_t size = 100) {
        const std::int32_t a = vertex(x + size, y, z);
        const std::int32_t b = vertex(x, y, z);
        const std::int32_t c = vertex(x, y + size, z);
        return face(a, b, c, colour, 1, 2);
    }
    // Sphere bounds given directly: bucket = depth + offset.
    void bounds(std::int32_t depthOffset, std::int32_t depthRange) {
        m_model->m_bounds = tarnwick::Model::Bounds::Sphere;
        m_model->m_topRadius = depthOffset;
        m_model->m_diameter = depthRange;
    }
    void priorities(const std::vector<std::uint8_t>& values) {
        m_model->m_facePriorities = std::make_shared<std::vector<std::uint8_t>>(values);
    }
    tarnwick::Model& model() { return *m_model; }
    std::shared_ptr<tarnwick::Model> shared() { return m_model; }

private:
    std::shared_ptr<tarnwick::Model> m_model;
};

}  // namespace mrth::test
