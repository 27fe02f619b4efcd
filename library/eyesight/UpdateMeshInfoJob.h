#pragma once
// UpdateMeshInfoJob: the parallel-for job that turns every cone's ray answers into its fan mesh,
// one cone per job index. The frame thread sizes the arrays, runs the job and waits for it; while it
// runs, each index fills its own cone's ranges of the inputs and then writes only its own cone's
// ranges of allVertices, allUvs and allTriangles, so no locks are needed.
//
// Layout, for cone b with c = countInBatch[b] rays starting at s = batchStartingIndices[b]:
//   vertices [s + 2b, s + 2b + c + 2): apex (local origin), ray 0 .. ray c-1 ends, ray 0's end again;
//   indices  [3s, 3s + 3c): triangles (0, d, d + 1) for d = 1 .. c, local to the cone's own mesh.
// Vertices are in the cone's local space (worldToLocalMatrices[b]); texture coordinates stay zero.
// The arrays are kept by their owner and reused from frame to frame.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace TazuLabs::EyeSight {

struct UpdateMeshInfoJob {
    std::vector<std::uint8_t> hasHits;                   // per ray, 1 = the ray hit something
    std::vector<engine::Vector3> points;                 // per ray, world hit point
    std::vector<float> radius;                           // per cone, ray length (world units)
    std::vector<engine::Vector3> directions;             // per ray, world direction
    std::vector<int> countInBatch;                       // per cone, ray count
    std::vector<int> batchStartingIndices;               // per cone, index of its first ray
    std::vector<engine::Matrix4x4> worldToLocalMatrices; // per cone
    std::vector<engine::Vector3> allVertices;
    std::vector<int> allTriangles;
    std::vector<engine::Vector2> allUvs;

    // Builds cone `index` (any thread; distinct indices may run at once). A cone without rays keeps
    // its two zero vertices and has no triangles.
    void Execute(int index);
    // Same as Execute (the per-cone step under its own name).
    void UpdateMeshInfo(int index) { Execute(index); }
    // Execute in its two halves. The triangles of a cone depend on its ray count and start only, so
    // a caller whose layout has not changed since the last full Execute may build the vertices alone.
    void BuildVertices(int index);
    void BuildTriangles(int index);
    // Asks the processor to start loading cone `index`'s inputs (a hint; changes nothing): they were
    // written by the ray job on other threads, and a batch builds its cones one after the other.
    void PrefetchInputs(int index) const;
    // Releases the three output arrays (their memory too).
    void Dispose();
};

} // namespace TazuLabs::EyeSight
