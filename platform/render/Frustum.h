#pragma once
// View-volume tests (pure functions, any thread).
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace engine {

// True when the box is at least partly inside the clip volume of viewProjection (OpenGL clip space).
// Conservative: a box near a frustum corner may count as inside.
bool AabbInFrustum(const Matrix4x4& viewProjection, const Aabb& box);

} // namespace engine
