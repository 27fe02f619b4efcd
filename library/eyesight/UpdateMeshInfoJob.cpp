#include "library/eyesight/UpdateMeshInfoJob.h"

#include <cstddef>

#include "library/eyesight/MatrixOps.h"

namespace TazuLabs::EyeSight {

void UpdateMeshInfoJob::Execute(int index) {
    const auto b = static_cast<std::size_t>(index);
    const int c = countInBatch[b];
    const int s = batchStartingIndices[b];
    if (c <= 0) return; // nothing to follow; the zero-filled apex pair stays
    const engine::Matrix4x4& m = worldToLocalMatrices[b];
    const float r = radius[b];
    // Written straight into this cone's own ranges: they play the part of the per-cone scratch
    // arrays, so nothing is allocated per cone.
    engine::Vector3* vertices = allVertices.data() + s + 2 * index;
    int* triangles = allTriangles.data() + 3 * s;
    vertices[0] = engine::Vector3(0);
    for (int d = 0; d <= c; ++d) {
        const auto k = static_cast<std::size_t>(s + d % c);
        vertices[d + 1] =
            hasHits[k] ? detail::ApplyToPoint(m, points[k]) : detail::ApplyToDirection(m, directions[k]) * r;
    }
    for (int d = 1; d <= c; ++d) {
        int* t = triangles + 3 * (d - 1);
        t[0] = 0;
        t[1] = d;
        t[2] = d + 1;
    }
}

void UpdateMeshInfoJob::Dispose() {
    std::vector<engine::Vector3>().swap(allVertices);
    std::vector<int>().swap(allTriangles);
    std::vector<engine::Vector2>().swap(allUvs);
}

} // namespace TazuLabs::EyeSight
