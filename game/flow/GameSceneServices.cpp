/*
 * Populates a bare scene with its physics, navigation, animation and tween services; keep the
 * calls in sequence when adding another.
 */
#include "game/flow/GameSceneServices.h"

#include "platform/animation/AnimatorSystem.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/tween/Tween.h"

void AddGameSceneServices(engine::Scene& scene) {
    scene.AddService<engine::PhysicsWorld>();
    scene.AddService<engine::NavMesh>();
    scene.AddService<engine::AnimatorSystem>();
    scene.AddService<engine::TweenManager>();
}
