#pragma once
namespace TazuLabs::EyeSight {
// Registers the vision-cone components (EyeSightArcToRayCastInfo, EyeSightParallelRaycasterManager,
// ParallelRaycaster, EyeSightMeshGenerator, ParallelEyeSightMeshGenerationManager, EyeSightUpdater)
// with engine::ComponentRegistry under their class names. Call once at start-up, before the first
// scene loads; repeat calls are harmless.
void RegisterEyeSightComponents();
} // namespace TazuLabs::EyeSight
