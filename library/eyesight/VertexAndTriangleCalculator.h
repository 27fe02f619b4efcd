#pragma once
// Sizes of one cone's fan mesh. Pure; any thread.
namespace TazuLabs::EyeSight {

struct VertexAndTriangleCalculator {
    // Vertices of a cone with `rayCount` rays: the apex, one per ray, and the first ray's end again.
    static constexpr int GetVertexCount(int rayCount) { return rayCount + 2; }
    // Triangle indices of a cone with `rayCount` rays: one triangle per ray (the last one closes the fan).
    static constexpr int GetTriangleIndexCount(int rayCount) { return 3 * rayCount; }
};

} // namespace TazuLabs::EyeSight
