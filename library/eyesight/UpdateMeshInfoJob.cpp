#include "library/eyesight/UpdateMeshInfoJob.h"

#include <cstddef>

#include "library/eyesight/MatrixOps.h"
#include "library/eyesight/Prefetch.h"

namespace TazuLabs::EyeSight {

void UpdateMeshInfoJob::Execute(int index) {
    BuildVertices(index);
    BuildTriangles(index);
}

void UpdateMeshInfoJob::BuildVertices(int index) {
    const auto b = static_cast<std::size_t>(index);
    const int c = countInBatch[b];
    const int s = batchStartingIndices[b];
    if (c <= 0) return; // nothing to follow; the zero-filled apex pair stays
    const detail::ColumnProducts m(worldToLocalMatrices[b]);
    const float r = radius[b];
    // Written straight into this cone's own range: it plays the part of the per-cone scratch array,
    // so nothing is allocated per cone.
    engine::Vector3* vertices = allVertices.data() + s + 2 * index;
    vertices[0] = engine::Vector3(0);
    const std::uint8_t* hit = hasHits.data() + s;
    const engine::Vector3* point = points.data() + s;
    const engine::Vector3* direction = directions.data() + s;
    // A branch, not a select: hits and misses come in runs along a fan, so it is rarely mispredicted,
    // and a select paid for both products and loads (a 64-cone batch ran about 25 % slower).
    for (int d = 0; d < c; ++d) {
        if (hit[d])
            m.Point(point[d], vertices[d + 1]);
        else
            m.ScaledDirection(direction[d], r, vertices[d + 1]);
    }
    vertices[c + 1] = vertices[1]; // ray 0's end again closes the fan
}

void UpdateMeshInfoJob::PrefetchInputs(int index) const {
    const auto b = static_cast<std::size_t>(index);
    const auto c = static_cast<std::size_t>(countInBatch[b]),
               s = static_cast<std::size_t>(batchStartingIndices[b]);
    detail::PrefetchLines(&worldToLocalMatrices[b], sizeof(engine::Matrix4x4));
    if (c == 0) return;
    detail::PrefetchLines(hasHits.data() + s, c);
    detail::PrefetchLines(points.data() + s, c * sizeof(engine::Vector3));
    detail::PrefetchLines(directions.data() + s, c * sizeof(engine::Vector3));
}

void UpdateMeshInfoJob::BuildTriangles(int index) {
    const auto b = static_cast<std::size_t>(index);
    const int c = countInBatch[b];
    int* triangles = allTriangles.data() + 3 * batchStartingIndices[b];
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
