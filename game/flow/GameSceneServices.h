#pragma once
// The scene services a game scene needs, created on purpose where the scene is built (frame thread).
namespace engine {
class Scene;
}

// Adds, in this order, the physics world, the navigation mesh, the animator system and the tween
// manager to a new scene, before anything is loaded into it. The order fixes the after-update hooks:
// navigation agents move their objects, then the animators' IK pass sees where they went. The render
// system stays the runner's choice (a window, headless gathering, or none in tests).
void AddGameSceneServices(engine::Scene& scene);
