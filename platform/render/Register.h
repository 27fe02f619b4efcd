#pragma once
// Registers the render components with engine::ComponentRegistry under their class names (Camera,
// MeshFilter, MeshRenderer, SpriteRenderer, Light, DecalProjector, TrailRenderer, ParticleSystem,
// WorldText, PrimitiveRig). Call once at start-up, before the first scene loads; repeat calls are
// harmless.
namespace engine {
void RegisterRenderComponents();
}
