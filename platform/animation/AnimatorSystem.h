#pragma once
// AnimatorSystem: the scene service that runs the IK pass of the scene's enabled animators after the
// frame's updates (FramePhase::AfterUpdate, after the navigation agents when the navigation mesh was
// added first). A scene with animators adds it at start-up: scene.AddService<AnimatorSystem>().
// Frame thread only.
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/scene/Scene.h"

namespace engine {

class AnimatorSystem final : public SceneService {
public:
    explicit AnimatorSystem(Scene& scene);
    ~AnimatorSystem() override;
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

    // Enabled animators join and leave the pass (Animator::OnEnable / OnDisable).
    void Add(Animator& animator);
    void Remove(Animator& animator);

private:
    void RunIKPass();

    Scene& _scene;
    Scene::HookId _hook;
    std::vector<Handle<Animator>> _animators;
};

} // namespace engine
