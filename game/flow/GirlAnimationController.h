#pragma once
// GirlAnimationController: the captive character's face and animator: sad and crying from each level
// load until the level is won, then happy. Frame thread only.
#include "platform/animation/Animator.h"
#include "platform/animation/BlendShapes.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Component.h"

class GirlAnimationController : public engine::Component {
public:
    static constexpr int HappyShape = 0; // face blend shape of the smile
    static constexpr int SadShape = 2;   // face blend shape of the sad look

    // Sad face, animator back to its initial state (the tears are not restarted).
    void Reset();
    // Happy face, the "Happy" trigger, tears stopped.
    void Happy();
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Animator> _animator;
    engine::Handle<engine::SkinnedMeshBlendShapes> _faceSkinnedMeshRenderer;
    engine::Handle<engine::ParticleSystem> _cry;
};
