#pragma once
// Registration of this module's component types for assets (call once at start-up, before loading).
#include "platform/animation/Animator.h"
#include "platform/animation/BlendShapes.h"

namespace engine {

// Registers "Animator", "SkinnedMeshBlendShapes" and "PoseDriver" with the ComponentRegistry. Idempotent.
void RegisterAnimationComponents();

} // namespace engine
