/*
 * Switches a character between two moods by weighting a pair of face blend shapes in opposite
 * directions and driving the animator. Each handle is checked separately, so a missing one skips
 * only its own part.
 */
#include "game/flow/GirlAnimationController.h"

#include "platform/scene/GameObject.h"

void GirlAnimationController::Reset() {
    if (auto* face = _faceSkinnedMeshRenderer.Get()) {
        face->SetBlendShapeWeight(HappyShape, 0);
        face->SetBlendShapeWeight(SadShape, 100);
    }
    if (auto* animator = _animator.Get()) animator->Rebind();
}

void GirlAnimationController::Happy() {
    if (auto* face = _faceSkinnedMeshRenderer.Get()) {
        face->SetBlendShapeWeight(HappyShape, 100);
        // Zeroed explicitly, or the sad shape would stay mixed into the smile.
        face->SetBlendShapeWeight(SadShape, 0);
    }
    if (auto* animator = _animator.Get()) animator->SetTrigger("Happy");
    if (auto* cry = _cry.Get()) cry->Stop(true);
}

void GirlAnimationController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_animator", _animator);
    v.Field("_faceSkinnedMeshRenderer", _faceSkinnedMeshRenderer);
    v.Field("_cry", _cry);
}
