#include "platform/render/Frustum.h"

namespace engine {

bool AabbInFrustum(const Matrix4x4& m, const Aabb& box) {
    // Planes from the rows of the matrix (Gribb & Hartmann): row3 +/- row0..2.
    const Vector4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vector4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vector4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vector4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const Vector4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (const Vector4& p : planes) {
        const Vector3 n(p);
        // Distance of the box's most positive corner along the plane normal.
        const float reach =
            std::fabs(n.x) * box.extents.x + std::fabs(n.y) * box.extents.y + std::fabs(n.z) * box.extents.z;
        if (glm::dot(n, box.center) + p.w + reach < 0) return false;
    }
    return true;
}

} // namespace engine
