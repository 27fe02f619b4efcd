#pragma once
// Test support: a scene built the way a scene's builder builds one, with the services a test needs
// added before anything else (SceneWith<PhysicsWorld, TweenManager> scene;). Frame thread only.
#include "platform/scene/Scene.h"

template <class... Services> class SceneWith : public engine::Scene {
public:
    SceneWith() { (AddService<Services>(), ...); }
};
